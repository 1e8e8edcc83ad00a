// tessaron-jack: the JACK host on a command line of its own.

#include <iostream>

#include "Arguments.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return refhost::jack::Main(args, std::cout, std::cerr);
}
