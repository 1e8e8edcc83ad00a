/*
 * Keeps running sums per channel while blocks are written and turns them into peak, RMS, DC and
 * clip counts at the end. Add and Report share the sums without a lock, so Report must wait until
 * the last Add has returned.
 */
#include "RenderStats.h"

#include <cmath>
#include <cstdio>

namespace refhost::cli {

// There is at least one channel, even for a count of zero or less. Add uses this size as its
// stride, so it must match the interleaving of the blocks.
ChannelStats::ChannelStats(int32_t channels, Encoding encoding) : PerChannel(size_t(channels > 0 ? channels : 1))
{
    if (encoding != Encoding::Float && encoding != Encoding::Double)
        Scale = std::ldexp(1.0, EncodingBytes(encoding) * 8 - 1);
}

void ChannelStats::Add(const double* interleaved, size_t frames)
{
    const size_t channels = PerChannel.size();
    for (size_t j = 0; j < frames; ++j)
        for (size_t k = 0; k < channels; ++k) {
            const double v = interleaved[j * channels + k];
            Sums& sums = PerChannel[k];
            const double magnitude = std::fabs(v);
            // NaN is no level, but an integer output stores it as 0 and counts it as clipped.
            if (std::isnan(v)) {
                sums.Clipped += Scale > 0.0 ? 1 : 0;
                // Added in, a single NaN would turn Squares and Total into NaN for good. Its frame
                // still counts in Frames, so it weighs as silence.
                continue;
            }
            sums.Peak = magnitude > sums.Peak ? magnitude : sums.Peak;
            sums.Squares += v * v;
            sums.Total += v;
            // The output's rounding, to the nearest with ties to even, then its clamp.
            if (Scale > 0.0) {
                // With 16 bits Scale is 32768: 1.0 becomes 32768, beyond 32767, and counts as
                // clipped, while -1.0 becomes -32768 and fits.
                const double stored = std::nearbyint(v * Scale);
                sums.Clipped += stored > Scale - 1.0 || stored < -Scale ? 1 : 0;
            }
        }
    Frames += frames;
}

namespace {

double Decibels(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -HUGE_VAL; }

std::string DecibelText(double level)
{
    // Written as a negation so that NaN is caught here too.
    if (!(level > 0.0))
        return "-inf dBFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dBFS", Decibels(level));
    return text;
}

} // namespace

void ChannelStats::Report(const Console& console) const
{
    // Without frames the sums are zero, and dividing by 1 reports zeros instead of NaN.
    const double count = Frames > 0 ? double(Frames) : 1.0;
    for (size_t k = 0; k < PerChannel.size(); ++k) {
        const Sums& sums = PerChannel[k];
        // Samples of 0.5 and -0.5 give an RMS of 0.5 and a DC of 0.
        const double rms = std::sqrt(sums.Squares / count);
        const double dc = sums.Total / count;
        const int channel = int(k) + 1;
        if (console.Json) {
            console.Results() << JsonObject({{"event", "stat"}, {"channel", channel}, {"frames", Frames},
                                             {"peak", sums.Peak}, {"peak_db", Decibels(sums.Peak)}, {"rms", rms},
                                             {"rms_db", Decibels(rms)}, {"dc", dc}, {"clipped", sums.Clipped}})
                              << "\n";
            continue;
        }
        char line[256];
        std::snprintf(line, sizeof line, "channel %d: peak %.6f (%s)  RMS %.6f (%s)  DC %+.6f  clipped %llu", channel,
                      sums.Peak, DecibelText(sums.Peak).c_str(), rms, DecibelText(rms).c_str(), dc,
                      static_cast<unsigned long long>(sums.Clipped));
        console.Results() << line << "\n";
    }
}

} // namespace refhost::cli
