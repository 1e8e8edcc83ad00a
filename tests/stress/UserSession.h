#pragma once

// The user at the dialog, on the thread that created the instance (the host's user-interface
// thread): every control through the user-action interface, the open-file dialog and the
// message box answered (natively by the headless window system's script, under Windows by a
// helper thread at the real windows), and the close box (after which the host shows the dialog
// again).

#include <memory>

#include "Stage.h"
#include "ModalAnswers.h"
#include "support/DialogUser.h"

namespace stress {

class UserSession {
public:
    UserSession(Stage& stage, Heartbeat& beat, uint32_t seed);

    // The user-interface thread: one action, then the messages it posted.
    void ActOnce();

private:
    bool LoadFile();

    Stage& Shared;
    Heartbeat& Beat;
    Random Dice;
    platform::WindowHandle Dialog;
    refhost::DialogDriver User;
    std::unique_ptr<refhost::ModalAnswers> Answers;
    int LoadsSinceReset = 0;
};

} // namespace stress
