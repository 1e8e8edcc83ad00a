// libsndfile is not built for win32: its outputs are all the writer of our own.

#include "../OutputBackends.h"

namespace refhost::cli {

bool SndfileBuilt() { return false; }

std::unique_ptr<AudioOutput> OpenSndfileWriter(const OutputRequest&, std::unique_ptr<OutputFile>, std::string* reason)
{
    if (reason)
        *reason = "this build has no libsndfile";
    return nullptr;
}

} // namespace refhost::cli
