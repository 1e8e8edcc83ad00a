#include "JackFixture.h"

namespace jacktest {

Outcome RunHost(const refhost::jack::Options& options, refhost::Module* module)
{
    std::ostringstream out, err;
    refhost::cli::Console console{out, err};
    Outcome outcome;
    outcome.Status = module ? refhost::jack::Run(options, *module, console) : refhost::jack::Run(options, console);
    outcome.Out = out.str();
    outcome.Err = err.str();
    return outcome;
}

} // namespace jacktest
