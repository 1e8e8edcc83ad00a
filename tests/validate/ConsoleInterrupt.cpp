// Presses Ctrl-C on the console of another process, as a person at that console does: attaches
// to it and sends the event to every process there but this one. Exit status 0 once it is sent.
//   validate_console_interrupt PID

#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    FreeConsole();
    if (!AttachConsole(DWORD(std::strtoul(argv[1], nullptr, 10))))
        return 3;
    SetConsoleCtrlHandler(nullptr, TRUE);
    return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ? 0 : 4;
}
