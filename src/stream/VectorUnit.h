#pragma once

// The vector instructions the block loops may use. Every processor we build for has SSE2 (the
// baseline); processors with AVX2 take loops in 256-bit registers where they pay. The loops of
// both kinds give the same results bit for bit.
enum class VectorUnit { Baseline, Avx2 };

// What this processor (and its operating system, which must save the wide registers) offers;
// asked once when the module loads. Any thread.
VectorUnit ProcessorVectorUnit();
bool ProcessorHasAvx();
