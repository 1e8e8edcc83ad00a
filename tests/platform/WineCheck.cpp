/*
 * Tells whether the tests run under Wine by looking for an export of Wine's ntdll.
 */
#include "Desk.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace platformtest {

bool RunningUnderWine()
{
#if defined(_WIN32)
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace platformtest
