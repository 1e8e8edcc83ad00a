#pragma once

// Answers the modal windows the effect shows during a user action: the open-file dialog and the
// message box. Natively the headless window system answers them from a script; under Windows a
// helper thread finds the real windows while they are up, reads what they show, types the path
// into the open-file dialog's name field and presses its buttons. Either way a test arms the
// answer, performs the action, and then reads what was shown.

#include <memory>
#include <string>
#include <vector>

namespace paramtest {

struct OpenFileSeen {
    std::string Title;
    std::vector<std::string> FilterDescriptions; // as the dialog lists them
    std::string FilterBytes;  // the whole filter with its NULs (known natively only)
    bool        KnowsBytes = false;
    bool        HasInitialDir = false;
    std::string InitialDir;   // the folder the dialog opened in (natively: the one asked for)
    bool        OwnerIsDialog = false;
    int         FileBufferSize = -1; // -1 when not known
};

struct MessageBoxSeen {
    std::string Text;
    bool OwnerIsDialog = false;
    bool CaptionGiven = false; // false: the system's default caption is shown
};

class DialogAnswers {
public:
    // `dialog` is the effect's dialog window, the owner of what it shows.
    explicit DialogAnswers(void* dialog);
    ~DialogAnswers();
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    // The next open-file dialog chooses `path`, or is cancelled. Without either it is cancelled.
    void Choose(const std::string& path);
    void Cancel();

    // What was shown since this object was made (message boxes are always answered with OK).
    std::vector<OpenFileSeen> OpenFileDialogs() const;
    std::vector<MessageBoxSeen> MessageBoxes() const;

    struct Impl;

private:
    std::unique_ptr<Impl> Self;
};

} // namespace paramtest
