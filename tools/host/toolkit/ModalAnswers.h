#pragma once

// While one lives, the modal windows a module's dialog opens during a user's action (an
// open-file dialog, a message box) are answered, as a user would answer them, so that the
// action returns: natively the headless window system's script chooses one of the files given,
// or cancels; on Windows a watcher thread cancels every visible dialog box that another window
// owns (the module's own dialog has no owner) and closes it if it stays.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace refhost {

class ModalAnswers {
public:
    ModalAnswers(std::vector<std::string> files, uint64_t seed);
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    struct State;

private:
    std::unique_ptr<State> Self;
};

} // namespace refhost
