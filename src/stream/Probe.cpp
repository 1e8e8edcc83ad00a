// The shape of a sample file, as the stream would open it, without keeping anything open.

#include <cstring>

#include "host/PlugIn.h"
#include "platform/Path.h"

namespace {

// Why the stream will not play a WAV file, for its status line: the walk's reason, or a sample
// width other than 16 bits. Null when it plays.
const char* WavProbeRefusal(const WavLayout& layout, const WavInfo& header)
{
    if (layout.Refusal != WavRefusal::None)
        return WavRefusalText(layout);
    switch (header.BitsPerSample) {
    case 16: return nullptr;
    case 8:  return "8-bit samples";
    case 24: return "24-bit samples";
    case 32: return "32-bit samples";
    case 64: return "64-bit samples";
    default: return "samples of another width than 16 bits";
    }
}

} // namespace

// Any thread: under the file type and channel count of record.
FileProbe PlugIn::ProbeFile(const char* path, WavInfo* info)
{
    return ProbeFile(path, info, SelType, SelChannels);
}

// Any thread. Opens nothing that outlives the call.
FileProbe PlugIn::ProbeFile(const char* path, WavInfo* info, int32_t type, int32_t channels)
{
    FileProbe probe;
    if (!path || path[0] == '\0')
        return probe;
    probe.Type = type;

    if (type == Wave16) {
        if (std::strcmp(platform::PathExtension(path), ".wav") != 0) {
            // Not a name the WAV reader would open: the shape of a mono 16-bit stream.
            probe.SampleBytes = 2;
            probe.Channels = 1;
            return probe;
        }
        // The header counts even when the reader refuses the file for its sample width: opening
        // the stream then fails on the reported sample size.
        WavClass reader;
        WavInfo header;
        reader.Open(path, header);
        reader.Close();
        probe.SampleBytes = header.BitsPerSample / 8;
        probe.DataStart = int(header.DataOffset);
        probe.Channels = header.Channels;
        probe.Refused = WavProbeRefusal(reader.Layout, header);
        if (info)
            *info = header;
        return probe;
    }

    if (IsRawFileType(type)) {
        probe.SampleBytes = RawSampleBytes(type);
        probe.Channels = channels;
    }
    return probe;
}
