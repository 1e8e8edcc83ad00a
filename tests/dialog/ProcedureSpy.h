#pragma once

// A window procedure put in front of a control's current one, as another program's subclass
// would be: it records the key messages that reach it and passes every message on. Put in before
// a framework object subclasses the control, it sees what that object passes on to the control's
// own handling. The window system's own call on each target (the real one under Wine, the
// headless one natively). Test thread only; the spy outlives its window.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Window.h"

namespace dialogtest {

class ProcedureSpy {
public:
    ProcedureSpy() = default;
    ~ProcedureSpy();
    ProcedureSpy(const ProcedureSpy&) = delete;
    ProcedureSpy& operator=(const ProcedureSpy&) = delete;

    bool Install(platform::WindowHandle window);

    // WM_KEYDOWN and WM_CHAR with their wParam, in the order they came.
    using Key = std::pair<uint32_t, platform::WParam>;
    std::vector<Key> Keys;
};

} // namespace dialogtest
