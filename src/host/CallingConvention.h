#pragma once

// The host calls every export and every operation with the callee removing its arguments.
// On 32-bit Windows that is __stdcall; elsewhere the platform has one convention only.
#if defined(_WIN32) && !defined(_WIN64)
#define TESSARON_STDCALL __attribute__((stdcall))
#else
#define TESSARON_STDCALL
#endif

#if defined(_WIN32)
// Names come from Tessaron.def, so no decoration or dllexport attribute is needed here.
#define TESSARON_EXPORT
#else
#define TESSARON_EXPORT __attribute__((visibility("default")))
#endif
