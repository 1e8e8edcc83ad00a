// What the answers do alike on every system: the seeded policy and the book.

#include "ModalAnswerBook.h"

#include <random>

namespace refhost {

OpenFilePolicy SeededFileAnswers(std::vector<std::string> files, uint64_t seed)
{
    // Shared because copying a std::function copies its callable: the copies of the policy then
    // draw on from one sequence instead of each replaying it.
    auto dice = std::make_shared<std::mt19937_64>(seed);
    return [files = std::move(files), dice]() -> std::optional<std::string> {
        // One in four is cancelled; the others choose a file.
        if (files.empty() || (*dice)() % 4 == 0)
            return std::nullopt;
        return files[size_t((*dice)() % files.size())];
    };
}

void ModalAnswerBook::Arm(std::optional<std::string> answer)
{
    std::lock_guard<std::mutex> guard(Lock);
    // An empty `answer` still fills the outer optional, so an armed cancel is not mistaken for no
    // answer armed.
    Armed = std::move(answer);
}

std::optional<std::string> ModalAnswerBook::Take()
{
    std::lock_guard<std::mutex> guard(Lock);
    if (Armed) {
        std::optional<std::string> answer = std::move(*Armed);
        // Moving the answer out leaves the outer optional filled; without the reset the next
        // dialog would take it again.
        Armed.reset();
        return answer;
    }
    // Runs under the non-recursive lock, so a policy must not call back into this book.
    return Policy ? Policy() : std::nullopt;
}

void ModalAnswerBook::Record(const OpenFileSeen& seen)
{
    std::lock_guard<std::mutex> guard(Lock);
    Files.push_back(seen);
}

void ModalAnswerBook::Record(const MessageBoxSeen& seen)
{
    std::lock_guard<std::mutex> guard(Lock);
    Boxes.push_back(seen);
}

std::vector<OpenFileSeen> ModalAnswerBook::OpenFileDialogs() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Files;
}

std::vector<MessageBoxSeen> ModalAnswerBook::MessageBoxes() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Boxes;
}

} // namespace refhost
