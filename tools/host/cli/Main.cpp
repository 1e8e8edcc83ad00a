// tessaron-host: the reference host's command line.

#include <iostream>

#include "Cli.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return refhost::cli::Run(args, std::cout, std::cerr);
}
