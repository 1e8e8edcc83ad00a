#pragma once

// The effect interface that the host sees: the base part of every effect object, with its
// table of 26 operations, and the three exports.

#include <cstddef>
#include <cstdint>

#include "host/CallingConvention.h"
#include "host/HostServices.h"
#include "host/PinFormat.h"

struct KaEffect;
using WindowHandleWord = void*; // an HWND on the host

// The operations table, in the host's order. Every slot is called with the effect as its
// explicit first argument and removes its own arguments. "word" arguments carry nothing we use,
// but their number is part of the convention: the callee pops exactly that many.
struct EffectOps {
    void     (TESSARON_STDCALL* Destroy)(KaEffect* self);                                            //  1
    void     (TESSARON_STDCALL* GetEffectName)(KaEffect* self, char* name);                          //  2
    void     (TESSARON_STDCALL* Start)(KaEffect* self);                                              //  3
    int32_t  (TESSARON_STDCALL* Process)(KaEffect* self, void* inputs, PinFormat** outputs, uint8_t* control); // 4
    void     (TESSARON_STDCALL* Stop)(KaEffect* self);                                               //  5
    uint8_t  (TESSARON_STDCALL* GetPinName)(KaEffect* self, int32_t pin, int32_t selector, char* text); // 6
    int32_t  (TESSARON_STDCALL* GetInputCount)(KaEffect* self);                                      //  7
    int32_t  (TESSARON_STDCALL* GetOutputCount)(KaEffect* self);                                     //  8
    int32_t  (TESSARON_STDCALL* HostQuery2)(KaEffect* self, uint32_t a, uint32_t b);                 //  9
    int32_t  (TESSARON_STDCALL* HostQuery3)(KaEffect* self, uint32_t a, uint32_t b);                 // 10
    void     (TESSARON_STDCALL* SetParameter)(KaEffect* self, int32_t id, void* value, uint32_t word); // 11
    int32_t  (TESSARON_STDCALL* GetParameter)(KaEffect* self, int32_t id, void* value);              // 12
    int32_t  (TESSARON_STDCALL* GetPinFormat)(KaEffect* self, int32_t pin, int32_t selector, PinFormat* record); // 13
    WindowHandleWord (TESSARON_STDCALL* GetDialogWindow)(KaEffect* self);                            // 14
    int32_t  (TESSARON_STDCALL* Reserved1)(KaEffect* self, uint32_t);                                // 15
    int32_t  (TESSARON_STDCALL* Reserved2)(KaEffect* self, uint32_t, uint32_t, uint32_t, uint32_t,
                                           uint32_t, uint32_t, uint32_t);                            // 16
    int32_t  (TESSARON_STDCALL* Reserved3)(KaEffect* self, uint32_t, uint32_t);                      // 17
    void     (TESSARON_STDCALL* SaveSettings)(KaEffect* self);                                       // 18
    void     (TESSARON_STDCALL* LoadSettings)(KaEffect* self);                                       // 19
    void     (TESSARON_STDCALL* Reserved4)(KaEffect* self, uint32_t, uint32_t);                      // 20
    void     (TESSARON_STDCALL* Notify)(KaEffect* self, uint32_t a, uint32_t b);                     // 21
    void     (TESSARON_STDCALL* Reserved5)(KaEffect* self, uint32_t, uint32_t, uint32_t);            // 22
    int32_t  (TESSARON_STDCALL* PinFormatChanged)(KaEffect* self, uint32_t, uint32_t, PinFormat* format); // 23
    int32_t  (TESSARON_STDCALL* Reserved6)(KaEffect* self, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                           uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t); // 24
    int32_t  (TESSARON_STDCALL* Reserved7)(KaEffect* self, uint32_t, uint32_t, uint32_t, uint32_t);  // 25
    void     (TESSARON_STDCALL* RegisterParameters)(KaEffect* self);                                 // 26
};

constexpr int kEffectOpCount = 26;
static_assert(sizeof(EffectOps) == kEffectOpCount * sizeof(void*), "the operations table has 26 slots");

// The base part of every effect object: what the host reads and writes at fixed offsets.
// Apart from Host and Bypass we only store these fields for the host.
struct KaEffect {
    const EffectOps* Ops;        //  0: the table of operations
    HostCallback     Host;       //  4: the host's callback
    uint32_t         HostWords[3]; //  8: the host's; never touched
    uint8_t          Bypass;     // 20: 1 = hold the stream and output silence
    uint8_t          BypassReserved[3];
    uint32_t         LoadArg2;   // 24: LoadEffect's second argument, unchanged
    uint32_t         Word28;     // 28: 0 at creation
    uint32_t         Word32;     // 32: 0 at creation
    uint32_t         LoadArg3;   // 36: LoadEffect's third argument, unchanged
    uint32_t         Word40;     // 40: 2 at creation
    uint32_t         Word44;     // 44: the host's; never touched

    // The base part as construction leaves it: defaults table, callback and the stored words.
    void InitBase(HostCallback host, uint32_t loadArg2, uint32_t loadArg3) noexcept;

    // Bypass changes while blocks run (the host, the dialog's pause button, parameter 3): it is
    // read and written as one atomic byte, so a change takes effect at the next block.
    uint8_t BypassNow() const noexcept { return __atomic_load_n(&Bypass, __ATOMIC_RELAXED); }
    void    SetBypass(uint8_t value) noexcept { __atomic_store_n(&Bypass, value, __ATOMIC_RELAXED); }

    // Calls the host. Any thread.
    int32_t CallHost(int32_t opcode, int32_t index = 0, intptr_t data = 0) noexcept
    {
        return Host ? Host(this, opcode, index, data) : 0;
    }

    // The table of a bare effect: every operation at its default.
    static const EffectOps DefaultOps;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(KaEffect) == 48, "the base part is 48 bytes on the host");
static_assert(offsetof(KaEffect, Ops) == 0);
static_assert(offsetof(KaEffect, Host) == 4);
static_assert(offsetof(KaEffect, HostWords) == 8);
static_assert(offsetof(KaEffect, Bypass) == 20);
static_assert(offsetof(KaEffect, LoadArg2) == 24);
static_assert(offsetof(KaEffect, Word28) == 28);
static_assert(offsetof(KaEffect, Word32) == 32);
static_assert(offsetof(KaEffect, LoadArg3) == 36);
static_assert(offsetof(KaEffect, Word40) == 40);
static_assert(offsetof(KaEffect, Word44) == 44);
static_assert(sizeof(EffectOps) == 104);
#endif

// The three exports, undecorated.
extern "C" {
TESSARON_EXPORT KaEffect* TESSARON_STDCALL LoadEffect(HostCallback host, uint32_t loadArg2, uint32_t loadArg3);
TESSARON_EXPORT void      TESSARON_STDCALL GetInfoEffect(char* name, int32_t* value, EffectInfo* info);
TESSARON_EXPORT int32_t   TESSARON_STDCALL UnLoadEffect(KaEffect* effect);
}

// Signatures of the exports as a host resolves them.
using LoadEffectFn    = KaEffect*(TESSARON_STDCALL*)(HostCallback, uint32_t, uint32_t);
using GetInfoEffectFn = void(TESSARON_STDCALL*)(char*, int32_t*, EffectInfo*);
using UnLoadEffectFn  = int32_t(TESSARON_STDCALL*)(KaEffect*);

// The effect's name towards the host, in a 12-byte buffer.
constexpr char kEffectName[] = "Tessaron";
constexpr int  kEffectNameSize = 12;
constexpr int32_t kInfoValue = 80;
