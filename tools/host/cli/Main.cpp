// tessaron-host: the reference host's command line.

#include <iostream>

#include "Cli.h"
#include "output/Interrupt.h"
#include "Validate.h"

#ifdef _WIN32
#include <io.h>
#define TESSARON_ISATTY _isatty
#else
#include <signal.h>
#include <unistd.h>
#define TESSARON_ISATTY isatty
#endif

int main(int argc, char** argv)
{
    // The validator runs its checks in a child: this program started again.
    if (const int status = refhost::validate::RunChildIfAsked(argc, argv); status >= 0)
        return status;
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#ifndef _WIN32
    // A reader that goes away (`| head`) makes a write fail with the system's reason, which the
    // command reports in one line and status 1, instead of ending the process by SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
#endif
    // An interrupt ends a render at the next block and leaves no partial output behind.
    refhost::cli::InstallInterruptHandlers();
    return refhost::cli::Run(args, std::cout, std::cerr, TESSARON_ISATTY(2) != 0);
}
