// The position bar: a press of the left button becomes a seek request to the parent.

#include "dialog/ProgressFile.h"

#include "dialog/DialogMessages.h"

// Window thread. The parent seeks later, when it handles the posted request.
platform::LResult ProgressFile::WindowProc(uint32_t message, platform::WParam w, platform::LParam l)
{
    if (message != platform::msg::LButtonDown)
        return Default(message, w, l);

    const platform::LResult result = Default(message, w, l);
    const int x = int16_t(uint16_t(uint32_t(l) & 0xFFFF));
    const platform::Rect client = ClientRect();
    const int width = client.Right - client.Left;
    // A bar without width has no position to press on.
    if (width <= 0)
        return result;
    // Truncated toward zero: a press inside the bar never reaches 100.
    const int percent = int(double(x) / double(width) * 100.0);
    platform::PostMessage(Parent(), WM_SEEK_PERCENT, platform::WParam(percent), 0);
    return result;
}
