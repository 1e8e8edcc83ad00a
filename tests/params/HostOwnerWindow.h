#pragma once

// A window of the host that owns the effect's dialog, as a host that embeds the dialog sets it
// up; removed again with this object. Windows only: the headless window system lets no window
// take over a dialog that exists, so Handle() is null there.

namespace paramtest {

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
