// Natively: the headless window system's script answers the open-file dialog, on the thread in
// its modal loop, and the system keeps what its dialogs showed.
#if !defined(_WIN32)

#include "ModalAnswerBook.h"

#include "platform/headless/HeadlessTesting.h"

namespace refhost {

namespace hl = platform::headless;

struct ModalAnswers::State {
    explicit State(void* dialog, OpenFilePolicy policy) : Dialog(dialog), Book(std::move(policy)) {}
    void* Dialog;
    ModalAnswerBook Book;
};

ModalAnswers::ModalAnswers(void* dialog, OpenFilePolicy policy) : Self(new State(dialog, std::move(policy)))
{
    // What earlier dialogs showed is not this object's.
    hl::ResetCommonDialogs();
    // The script keeps this bare pointer, which stays good because State sits on the heap until
    // Self goes.
    State* state = Self.get();
    hl::SetOpenFileScript([state](const platform::OpenFileRequest& request) {
        const std::optional<std::string> answer = state->Book.Take();
        // ChooseFile and CancelDialog each make a script of their own, which is run at once on
        // this request.
        return answer ? hl::ChooseFile(*answer)(request) : hl::CancelDialog()(request);
    });
}

// The body runs before Self is destroyed, so the reset comes while the State the script points to
// still exists.
ModalAnswers::~ModalAnswers() { hl::ResetCommonDialogs(); }

void ModalAnswers::Choose(const std::string& path) { Self->Book.Arm(path); }
void ModalAnswers::Cancel() { Self->Book.Arm(std::nullopt); }

// Rebuilt on each call from what the window system kept; the book here only supplies answers, and
// its own lists stay empty.
std::vector<OpenFileSeen> ModalAnswers::OpenFileDialogs() const
{
    std::vector<OpenFileSeen> seen;
    for (const hl::OpenFileShown& shown : hl::OpenFileDialogsShown()) {
        OpenFileSeen s;
        s.Title = shown.HasTitle ? shown.Title : "";
        s.FilterBytes = shown.Filter;
        s.KnowsBytes = true;
        // Descriptions are every other NUL-ended text of the filter.
        size_t at = 0;
        // For "Wave", NUL, "*.wav", NUL, NUL: part 0 ends at 4 and is kept, part 1 runs from 5 to
        // 10 and is skipped, and the empty text at 11 stops the loop. A last text without its NUL
        // is dropped.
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

std::vector<MessageBoxSeen> ModalAnswers::MessageBoxes() const
{
    std::vector<MessageBoxSeen> seen;
    for (const hl::MessageBoxShown& shown : hl::MessageBoxesShown())
        seen.push_back({shown.Text, shown.Owner == Self->Dialog, shown.HasCaption});
    return seen;
}

} // namespace refhost

#endif
