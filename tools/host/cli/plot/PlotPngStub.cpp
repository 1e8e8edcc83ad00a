// The win32 build has no cairo (it is not packaged for MinGW): the picture is drawn natively only.

#include "PlotRecorder.h"

namespace refhost::cli {

bool PlotRecorder::CanDraw(std::string* reason)
{
    if (reason)
        *reason = "--plot needs the native build (cairo)";
    return false;
}

bool PlotRecorder::WritePng(const std::string&, const std::string&, std::string* reason) const
{
    return CanDraw(reason);
}

} // namespace refhost::cli
