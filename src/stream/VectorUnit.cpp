#include "stream/VectorUnit.h"

namespace {

struct Features {
    bool Avx = false;
    bool Avx2 = false;
};

Features Detect()
{
    Features f;
#if defined(__i386__) || defined(__x86_64__)
    // The runtime's own answer also checks that the system saves the 256-bit registers.
    __builtin_cpu_init();
    f.Avx = __builtin_cpu_supports("avx");
    f.Avx2 = f.Avx && __builtin_cpu_supports("avx2");
#endif
    return f;
}

// At load, so that no block pays for the question.
const Features kFeatures = Detect();

} // namespace

VectorUnit ProcessorVectorUnit()
{
    return kFeatures.Avx2 ? VectorUnit::Avx2 : VectorUnit::Baseline;
}

bool ProcessorHasAvx()
{
    return kFeatures.Avx;
}
