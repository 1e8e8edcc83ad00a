#pragma once

// The answers' book, the same on every system: the answer armed for the next open-file dialog,
// the policy for the others, and what the dialogs showed. Guarded by its own lock, held only to
// read or write it (never while a window is waited for).

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ModalAnswers.h"

namespace refhost {

class ModalAnswerBook {
public:
    explicit ModalAnswerBook(OpenFilePolicy policy) : Policy(std::move(policy)) {}

    // Any thread.
    void Arm(std::optional<std::string> answer);
    // The answer for the dialog that is up now: the armed one, which it uses up, or the policy's;
    // nothing (cancel) without either.
    std::optional<std::string> Take();

    void Record(const OpenFileSeen& seen);
    void Record(const MessageBoxSeen& seen);
    std::vector<OpenFileSeen> OpenFileDialogs() const;
    std::vector<MessageBoxSeen> MessageBoxes() const;

private:
    mutable std::mutex Lock;
    // The next dialog's answer, when one is armed: a path, or nothing to cancel.
    std::optional<std::optional<std::string>> Armed;
    OpenFilePolicy Policy;
    // What the windows showed (kept here on Windows; natively the window system keeps it).
    std::vector<OpenFileSeen> Files;
    std::vector<MessageBoxSeen> Boxes;
};

} // namespace refhost
