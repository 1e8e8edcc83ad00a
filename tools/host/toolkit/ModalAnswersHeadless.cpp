// Natively: the headless window system's script answers the open-file dialog.
#if !defined(_WIN32)

#include "ModalAnswers.h"

#include <mutex>
#include <random>

#include "platform/headless/HeadlessTesting.h"

namespace refhost {

namespace hl = platform::headless;

struct ModalAnswers::State {
    std::mutex Lock;
    std::vector<std::string> Files;
    std::mt19937_64 Dice;
};

ModalAnswers::ModalAnswers(std::vector<std::string> files, uint64_t seed) : Self(new State)
{
    Self->Files = std::move(files);
    Self->Dice.seed(seed);
    State* state = Self.get();
    hl::SetOpenFileScript([state](const platform::OpenFileRequest& request) {
        std::string chosen;
        {
            std::lock_guard<std::mutex> guard(state->Lock);
            // One in four is cancelled; the others choose a file.
            if (!state->Files.empty() && state->Dice() % 4 != 0)
                chosen = state->Files[size_t(state->Dice() % state->Files.size())];
        }
        return chosen.empty() ? hl::CancelDialog()(request) : hl::ChooseFile(chosen)(request);
    });
}

ModalAnswers::~ModalAnswers()
{
    hl::ResetCommonDialogs();
}

} // namespace refhost

#endif
