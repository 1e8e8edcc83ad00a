#pragma once

// A hand-made effect for testing the reference host itself: a full table of 26 operations that
// behave well, or break one rule of the host boundary on request. The fault travels as
// LoadEffect's third argument.

#include <atomic>
#include <memory>
#include <vector>

#include "ReferenceHost.h"

namespace fake {

enum class Fault : uint32_t {
    None,                 // Notify: balanced lock around one correct HOST_ADD_OUTPUT; Process fills pin 0
    LockHeldOnReturn,     // Notify: HOST_LOCK only
    UnbalancedUnlock,     // Notify: HOST_UNLOCK only
    StaleAddIndex,        // Notify: two HOST_ADD_OUTPUT with the same index
    RemoveTooMany,        // Notify: HOST_REMOVE_OUTPUT until only the status pin is left, and once more
    ParamStateNotZeroed,  // Notify: HOST_PARAM_STATE with a name
    Throws,               // Notify: throws a C++ exception
    UnterminatedLog,      // Notify: HOST_LOG with 300 characters and no terminator
    ModalUnbalanced,      // Notify: HOST_MODAL 1 alone
    WritePastCount,       // Process: one element more than Count into pin 0
    WriteBeforeBuffer,    // Process: one element into the bytes before pin 0's buffer
    ChangeRecord,         // Process: raises pin 0's Count in its record
    LockInProcess,        // Process: HOST_LOCK, HOST_UNLOCK
    AddInProcess,         // Process: HOST_ADD_OUTPUT
    LoadWrongSize,        // LoadSettings: asks 5 bytes for the 4-byte chunk
    ListWithIndex0,       // RegisterParameters: a list parameter sent with index 0
};

struct Effect : KaEffect {
    Fault Behaviour = Fault::None;
    std::atomic<int> ProcessCalls{0};
    std::atomic<bool> HoldProcess{false}; // Process spins while set (for overlap tests only)
    std::atomic<bool> InProcess{false};
    uint32_t StatusPattern = 0;           // bit b-1: the status byte Process writes in block b
    // What LoadSettings received.
    std::vector<std::vector<uint8_t>> Loaded;
    // Cells the registered list points at, valid for the effect's life.
    int32_t ListValues[3] = {30, 20, 10};
};

std::unique_ptr<refhost::Module> MakeModule();
inline Effect& Of(refhost::Instance& host) { return *static_cast<Effect*>(host.GetEffect()); }

// Settings that make the next instance break `fault`.
refhost::Settings WithFault(Fault fault, refhost::Settings settings = {});

} // namespace fake
