// The picture drawn into cairo's image surface and written by its PNG writer, under a temporary
// name that is renamed at the end, so that a failed write leaves no partial picture behind.

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "PlotDrawing.h"
#include "PlotLayout.h"
#include "PlotRecorder.h"

namespace refhost::cli {

namespace {

// Where cairo's PNG writer sends its bytes; the first system error is kept for the reason.
struct PngSink {
    std::FILE* File = nullptr;
    int        Error = 0;
};

cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length)
{
    PngSink& sink = *static_cast<PngSink*>(closure);
    if (std::fwrite(data, 1, length, sink.File) == length)
        return CAIRO_STATUS_SUCCESS;
    sink.Error = errno ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
}

// Cairo and the font library keep their fonts and configuration for the life of the process, and
// the font library loses track of some of it (leak checkers report it). Nothing else here draws
// text, and the picture is the last thing a render does: both are let go once it is drawn, and
// taken up again should another picture be drawn.
void ReleaseFontCaches()
{
    cairo_debug_reset_static_data();
    FcFini();
}

bool Failed(std::string* reason, const std::string& why)
{
    if (reason)
        *reason = why;
    return false;
}

// The picture's pixels; when they go, so do the font caches (no cairo object may outlive them).
class Canvas {
public:
    Canvas(int width, int height) : Surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)) {}
    ~Canvas()
    {
        cairo_surface_destroy(Surface);
        ReleaseFontCaches();
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_surface_t* const Surface;
};

// Writes the canvas to `path` through a temporary file beside it.
bool WriteFile(const Canvas& canvas, const std::string& path, std::string* reason)
{
    const std::string temporary = path + ".partial";
    PngSink sink;
    sink.File = std::fopen(temporary.c_str(), "wb");
    if (!sink.File)
        return Failed(reason, std::strerror(errno));
    const cairo_status_t written = cairo_surface_write_to_png_stream(canvas.Surface, WriteToSink, &sink);
    if (std::fclose(sink.File) != 0 && written == CAIRO_STATUS_SUCCESS)
        sink.Error = errno ? errno : EIO;
    if (written != CAIRO_STATUS_SUCCESS || sink.Error) {
        std::remove(temporary.c_str());
        return Failed(reason, sink.Error ? std::strerror(sink.Error) : cairo_status_to_string(written));
    }
    // The rename replaces an older picture in one step.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        return Failed(reason, std::strerror(error));
    }
    return true;
}

} // namespace

bool PlotRecorder::CanDraw(std::string*)
{
    return true;
}

bool PlotRecorder::WritePng(const std::string& path, const std::string& title, std::string* reason) const
{
    PlotLayout layout;
    layout.Channels = ChannelCount;
    layout.Levels = LevelsSeen;
    layout.Frames = TotalFrames;

    const Canvas canvas(layout.kWidth, layout.Height());
    cairo_t* cr = cairo_create(canvas.Surface);
    DrawPlot(cr, *this, layout, title);
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    if (drawn != CAIRO_STATUS_SUCCESS)
        return Failed(reason, cairo_status_to_string(drawn));
    return WriteFile(canvas, path, reason);
}

} // namespace refhost::cli
