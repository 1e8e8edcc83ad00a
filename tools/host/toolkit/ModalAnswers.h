#pragma once

// While one lives, the modal windows a module's dialog opens during a user's action (an
// open-file dialog, a message box) are answered as a user answers them, so that the action
// returns, and what they showed is kept. Natively the headless window system's script answers
// the open-file dialog on the thread in its modal loop, and records what both kinds showed;
// under Windows a helper thread finds the real windows while they are up (visible dialog boxes
// of this process other than the module's own: an open-file dialog by its file-name field, any
// other one owned by a window), reads what they show, types the path into the open-file
// dialog's name field and presses their buttons. A box that stays is pressed again, then its
// other button, then closed.
//
// An open-file dialog takes the answer armed for it (Choose, Cancel), else the policy's, else
// it is cancelled. A message box is confirmed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace refhost {

struct OpenFileSeen {
    std::string Title;
    std::vector<std::string> FilterDescriptions; // as the dialog lists them
    std::string FilterBytes;  // the whole filter with its NULs (known natively only)
    bool        KnowsBytes = false;
    bool        HasInitialDir = false;
    std::string InitialDir;   // the folder the dialog opened in (natively: the one asked for)
    bool        OwnerIsDialog = false;
    bool        OwnerHasParent = false;     // the module's dialog has a window above it
    bool        OwnerParentEnabled = false; // ... and that window was enabled meanwhile
    int         FileBufferSize = -1; // -1 when not known
};

struct MessageBoxSeen {
    std::string Text;
    bool OwnerIsDialog = false;
    bool CaptionGiven = false; // false: the system's default caption is shown
};

// How an open-file dialog that has no armed answer is answered: the path to choose, or nothing
// to cancel it. Called with the answers' own lock held, one call at a time.
using OpenFilePolicy = std::function<std::optional<std::string>()>;

// Answers drawn from `seed`: one dialog in four is cancelled, the others choose one of `files`.
// With no files every dialog is cancelled, and the dice are not drawn.
OpenFilePolicy SeededFileAnswers(std::vector<std::string> files, uint64_t seed);

class ModalAnswers {
public:
    // `dialog` is the module's dialog window, the owner of what it shows (it is never answered
    // itself); `policy` answers the open-file dialogs nobody armed an answer for.
    explicit ModalAnswers(void* dialog, OpenFilePolicy policy = nullptr);
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    // The next open-file dialog chooses `path`, or is cancelled; the one after it goes back to
    // the policy. Any thread.
    void Choose(const std::string& path);
    void Cancel();

    // What was shown since this object was made. Any thread.
    std::vector<OpenFileSeen> OpenFileDialogs() const;
    std::vector<MessageBoxSeen> MessageBoxes() const;

    struct State;

private:
    std::unique_ptr<State> Self;
};

} // namespace refhost
