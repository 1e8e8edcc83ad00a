// The headless side: the window system's script answers, and records what it was shown.
#if !defined(_WIN32)

#include "DialogAnswers.h"

#include "platform/headless/HeadlessTesting.h"

namespace paramtest {

namespace hl = platform::headless;

// Kept only to be compared with the owner of each window shown.
struct DialogAnswers::Impl {
    void* Dialog = nullptr;
};

DialogAnswers::DialogAnswers(void* dialog) : Self(new Impl)
{
    Self->Dialog = dialog;
    // The script and the records belong to the window system, not to this object, so they are
    // reset here and again on destruction. Two of these objects alive at once would disturb each
    // other.
    hl::ResetCommonDialogs();
}

DialogAnswers::~DialogAnswers() { hl::ResetCommonDialogs(); }

void DialogAnswers::Choose(const std::string& path) { hl::SetOpenFileScript(hl::ChooseFile(path)); }
void DialogAnswers::Cancel() { hl::SetOpenFileScript(hl::CancelDialog()); }

std::vector<OpenFileSeen> DialogAnswers::OpenFileDialogs() const
{
    std::vector<OpenFileSeen> seen;
    for (const hl::OpenFileShown& shown : hl::OpenFileDialogsShown()) {
        OpenFileSeen s;
        s.Title = shown.HasTitle ? shown.Title : "";
        s.FilterBytes = shown.Filter;
        s.KnowsBytes = true;
        // Descriptions are every other NUL-ended text of the filter.
        size_t at = 0;
        // The filter alternates descriptions and patterns, each ended by a NUL, and an empty text
        // ends the list. "WAV\0*.wav\0\0" yields "WAV" as part 0, skips "*.wav" as part 1 and
        // stops at the last NUL. A text without its NUL is left out.
        for (int part = 0; at < shown.Filter.size(); ++part) {
            const size_t end = shown.Filter.find('\0', at);
            if (end == std::string::npos || end == at)
                break;
            if (part % 2 == 0)
                s.FilterDescriptions.push_back(shown.Filter.substr(at, end - at));
            at = end + 1;
        }
        s.HasInitialDir = shown.HasInitialDir;
        s.InitialDir = shown.InitialDir;
        s.OwnerIsDialog = shown.Owner == Self->Dialog;
        s.FileBufferSize = int(shown.FileBufferSize);
        s.OwnerHasParent = shown.OwnerHasParent;
        s.OwnerParentEnabled = shown.OwnerParentEnabled;
        seen.push_back(s);
    }
    return seen;
}

std::vector<MessageBoxSeen> DialogAnswers::MessageBoxes() const
{
    std::vector<MessageBoxSeen> seen;
    // The braces fill MessageBoxSeen by position, so their order must follow its fields.
    for (const hl::MessageBoxShown& shown : hl::MessageBoxesShown())
        seen.push_back({shown.Text, shown.Owner == Self->Dialog, shown.HasCaption});
    return seen;
}

HostOwnerWindow::HostOwnerWindow(void* dialog) : Dialog(dialog) {}
HostOwnerWindow::~HostOwnerWindow() = default;
// False here means that there is no window, not that one is disabled; a null Handle() tells the
// two apart.
bool HostOwnerWindow::Enabled() const { return false; }

} // namespace paramtest

#endif
