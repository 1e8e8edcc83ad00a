// A program that embeds the validator but does not hand the start of its child to it: the child
// ends before its first check, which is the validator's own error, not the module's.
//   validate_forgetful_embedder MODULE [--json]

#include <iostream>
#include <string>

#include "Validate.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    if (std::string(argv[1]) == refhost::validate::kChildArgument)
        return 0;
    refhost::validate::Options options;
    options.ModulePath = argv[1];
    options.Strictness = 1;
    options.Only = {"load", "process"};
    options.Json = argc > 2 && std::string(argv[2]) == "--json";
    return refhost::validate::Run(options, std::cout, std::cerr);
}
