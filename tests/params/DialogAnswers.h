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
    bool        OwnerHasParent = false;     // the effect's dialog has a window above it
    bool        OwnerParentEnabled = false; // ... and that window was enabled meanwhile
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

// A window of the host that owns the effect's dialog, as a host that embeds the dialog sets it
// up; removed again with this object. Windows only: the headless window system lets no window
// take over a dialog that exists, so Handle() is null there.
class HostOwnerWindow {
public:
    explicit HostOwnerWindow(void* dialog);
    ~HostOwnerWindow();
    HostOwnerWindow(const HostOwnerWindow&) = delete;
    HostOwnerWindow& operator=(const HostOwnerWindow&) = delete;

    void* Handle() const { return Window; }
    bool Enabled() const;

private:
    void* Dialog = nullptr;
    void* Window = nullptr;
};

} // namespace paramtest
