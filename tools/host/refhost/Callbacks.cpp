// The host's side of HostCallback: every HOST_... opcode with real behaviour, each call traced
// and checked.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "HostContext.h"

namespace refhost {

namespace {

constexpr int32_t kMaxDataBytes = 16 << 20;
constexpr size_t  kLogBufferSize = 280;

// Opcodes that Process may use: questions the host answers at once, without locks or messages.
bool AllowedInProcess(int32_t opcode)
{
    switch (opcode) {
    case HOST_NUM_OUTPUTS:
    case HOST_NUM_INPUTS:
    case HOST_GET_SAMPLE_FORMAT:
    case HOST_GET_BLOCK_LENGTH:
    case HOST_IS_RUNNING:
    case HOST_QUERY_2:
    case HOST_QUERY_3:
        return true;
    default:
        return false;
    }
}

template <class T> T* As(intptr_t data) { return reinterpret_cast<T*>(data); }

std::atomic<uint64_t> StrayCount{0};
std::atomic<int32_t>  StrayOpcode{0};

// The host's own failures in its answers. The text lives in a fixed buffer: the failure may be
// that no memory is left.
std::atomic<uint64_t> FaultCount{0};
std::mutex FaultLock; // guards FaultText
char FaultText[160] = {};

void HostFault(int32_t opcode, const char* what) noexcept
{
    ++FaultCount;
    std::lock_guard<std::mutex> guard(FaultLock);
    std::snprintf(FaultText, sizeof FaultText, "%s: %s", OpcodeName(opcode).c_str(), what);
}

// The trace keeps the most recent entries: a plug-in that calls back in every block of a long run
// must not take the host's memory with it.
constexpr size_t kTraceEntriesKept = size_t(1) << 16;

} // namespace

StrayCallbackCount StrayCallbacks()
{
    return StrayCallbackCount{StrayCount.load(), StrayOpcode.load()};
}

HostFaultCount HostFaults()
{
    HostFaultCount faults;
    faults.Count = FaultCount.load();
    std::lock_guard<std::mutex> guard(FaultLock);
    faults.Last = FaultText;
    return faults;
}

int32_t TESSARON_STDCALL Instance::Callback(KaEffect* effect, int32_t opcode, int32_t index, intptr_t data)
{
    // Nothing may unwind into the plug-in.
    try {
        if (!effect)
            return 0;
        // A block's callbacks come from the processing thread of their own instance, which knows
        // it without the registry's lock; any other caller is looked up.
        Instance* self = detail::ThisThread().ProcessingFor;
        if (self && self->InstanceId == effect->LoadArg2) {
            // A block's questions, when they are not traced, are answered without building a
            // trace entry or taking a lock: the processing thread then pays what a real host
            // charges.
            int32_t result = 0;
            if (!self->Setup.TraceProcessCallbacks && AllowedInProcess(opcode) && self->InstantAnswer(opcode, result)) {
                if (self->Effect && effect != self->Effect)
                    self->Violation(OpcodeName(opcode) + " from an effect other than this instance's");
                return result;
            }
        } else {
            self = detail::FindInstance(effect->LoadArg2);
        }
        if (!self) {
            StrayOpcode = opcode;
            ++StrayCount;
            return 0;
        }
        return self->Dispatch(effect, opcode, index, data);
    } catch (const std::bad_alloc&) {
        HostFault(opcode, "out of memory (std::bad_alloc)");
    } catch (const std::exception& e) {
        HostFault(opcode, e.what());
    } catch (...) {
        HostFault(opcode, "an exception");
    }
    return 0;
}

// The questions a block may ask, answered at once. False for any other opcode.
bool Instance::InstantAnswer(int32_t opcode, int32_t& result) const
{
    switch (opcode) {
    case HOST_QUERY_2: result = Setup.Query2Answer; return true;
    case HOST_QUERY_3: result = Setup.Query3Answer; return true;
    case HOST_GET_BLOCK_LENGTH: result = BlockLengthAnswer.load(std::memory_order_relaxed); return true;
    case HOST_GET_SAMPLE_FORMAT: result = SampleFormatAnswer.load(std::memory_order_relaxed); return true;
    case HOST_IS_RUNNING: result = IsRunningFlag.load() ? 1 : 0; return true;
    case HOST_NUM_INPUTS: result = Setup.NumInputs; return true;
    case HOST_NUM_OUTPUTS: result = PinCountCache.load(); return true;
    default: return false;
    }
}

int32_t Instance::Dispatch(KaEffect* effect, int32_t opcode, int32_t index, intptr_t data)
{
    const ThreadRole role = RoleOfCallingThread();
    const detail::CurrentCall& current = detail::ThisThread();
    if (Effect && effect != Effect)
        Violation(OpcodeName(opcode) + " from an effect other than this instance's");
    if (!Effect) {
        KaEffect* none = nullptr;
        EffectDuringLoad.compare_exchange_strong(none, effect);
    }
    // The host may call other operations on its processing thread between blocks (a level read for
    // its meters): their callbacks are theirs, not Process's.
    if (role == ThreadRole::Processing && std::strcmp(current.During, "Process") == 0 && !AllowedInProcess(opcode))
        Violation("Process called " + OpcodeName(opcode));

    TraceEntry entry;
    entry.Opcode = opcode;
    entry.Index = index;
    entry.Data = data;
    entry.Thread = role;
    entry.During = current.During ? current.During : "";
    entry.DuringId = current.Id;
    entry.LockDepth = LockDepth();
    const int32_t result = Answer(opcode, index, data, entry, role);
    entry.Result = result;
    entry.PinCountAfter = PinCountCache.load();
    if (role != ThreadRole::Processing || Setup.TraceProcessCallbacks) {
        std::lock_guard<std::mutex> guard(RecordMutex);
        if (TraceLog.size() >= kTraceEntriesKept)
            TraceLog.erase(TraceLog.begin(), TraceLog.begin() + std::ptrdiff_t(kTraceEntriesKept / 2));
        TraceLog.push_back(std::move(entry));
    }
    return result;
}

int32_t Instance::Answer(int32_t opcode, int32_t index, intptr_t data, TraceEntry& entry, ThreadRole role)
{
    int32_t instant = 0;
    if (InstantAnswer(opcode, instant))
        return instant;
    switch (opcode) {
    case HOST_PARAM_CHANGED:
        return 0;

    case HOST_SET_PIN_FORMAT:
    case HOST_ADD_OUTPUT:
    case HOST_REMOVE_OUTPUT:
        return ChangePins(opcode, index, data, entry, role);

    case HOST_GET_PIN_FORMAT: {
        if (index != 0)
            Violation("HOST_GET_PIN_FORMAT with index " + std::to_string(index));
        if (!data) {
            Violation("HOST_GET_PIN_FORMAT without a record to fill");
            return 0;
        }
        PinFormat format{};
        {
            const auto guard = TakeHostLock();
            if (!Pins.empty())
                format = Pins.front().Format;
        }
        std::memcpy(As<void>(data), &format, sizeof format);
        entry.Pin = format;
        return 1;
    }

    case HOST_SAVE_DATA: {
        if (index < 0 || index > kMaxDataBytes || (index > 0 && !data)) {
            Violation("HOST_SAVE_DATA of " + std::to_string(index) + " bytes refused");
            return 0;
        }
        const uint8_t* bytes = As<const uint8_t>(data);
        std::vector<uint8_t> chunk(bytes, bytes + index);
        entry.Bytes = chunk;
        if (detail::CurrentCall& current = detail::ThisThread(); current.SaveSink) {
            current.SaveSink->push_back(std::move(chunk));
        } else {
            std::lock_guard<std::mutex> guard(RecordMutex);
            Saved.push_back(std::move(chunk));
        }
        return 1;
    }

    case HOST_LOAD_DATA: {
        if (index < 0 || index > kMaxDataBytes || (index > 0 && !data)) {
            Violation("HOST_LOAD_DATA of " + std::to_string(index) + " bytes refused");
            return 0;
        }
        // A restore on this thread reads its own chunks; any other load the shared ones.
        detail::CurrentCall& current = detail::ThisThread();
        std::vector<uint8_t> chunk;
        size_t number = 0;
        if (current.LoadSource) {
            // With no data left the buffer stays as the plug-in gave it, as for a project that
            // has nothing stored for the effect.
            if (current.LoadNext >= current.LoadSource->size())
                return 0;
            number = current.LoadNext++;
            chunk = (*current.LoadSource)[number];
        } else {
            std::lock_guard<std::mutex> guard(RecordMutex);
            if (NextLoad >= ToLoad.size())
                return 0;
            number = NextLoad++;
            chunk = ToLoad[number];
        }
        if (chunk.size() != size_t(index))
            Violation("HOST_LOAD_DATA asked " + std::to_string(index) + " bytes of chunk " + std::to_string(number) +
                      ", which holds " + std::to_string(chunk.size()));
        const size_t copied = std::min(chunk.size(), size_t(index));
        if (copied)
            std::memcpy(As<void>(data), chunk.data(), copied);
        entry.Bytes.assign(chunk.begin(), chunk.begin() + std::ptrdiff_t(copied));
        return 1;
    }

    case HOST_LOG: {
        if (!data) {
            Violation("HOST_LOG without a text");
            return 0;
        }
        const char* text = As<const char>(data);
        const void* end = std::memchr(text, 0, kLogBufferSize);
        const size_t length = end ? size_t(static_cast<const char*>(end) - text) : kLogBufferSize;
        if (length >= kLogBufferSize - 1)
            Violation("HOST_LOG line of " + std::to_string(length) + " characters or more");
        entry.Text.assign(text, length);
        std::lock_guard<std::mutex> guard(RecordMutex);
        LogLines.push_back(entry.Text);
        return 1;
    }

    case HOST_REGISTER_PARAM:
        return RegisterParam(index, data, entry);
    case HOST_PARAM_STATE:
        return ParamState(index, data, entry);

    case HOST_MODAL: {
        std::unique_lock<std::mutex> guard(RecordMutex);
        if (index == 0) {
            ++Modal;
        } else if (index == 1) {
            if (Modal == 0) {
                guard.unlock();
                Violation("HOST_MODAL 1 without HOST_MODAL 0");
            } else {
                --Modal;
            }
        } else {
            guard.unlock();
            Violation("HOST_MODAL with index " + std::to_string(index));
        }
        return 1;
    }

    case HOST_LOCK:
        LockForPlugIn();
        return 1;
    case HOST_UNLOCK:
        if (!UnlockForPlugIn(&entry.HeldNanoseconds)) {
            Violation("HOST_UNLOCK without a matching HOST_LOCK");
            return 0;
        }
        return 1;

    default:
        Violation("unknown " + OpcodeName(opcode));
        return 0;
    }
}

// Pins change only when no block runs: a change reallocates the pin's buffer.
int32_t Instance::ChangePins(int32_t opcode, int32_t index, intptr_t data, TraceEntry& entry, ThreadRole role)
{
    const std::string name = OpcodeName(opcode);
    if (role == ThreadRole::Processing) {
        Violation(name + " refused: Process may not change pins");
        return 0;
    }
    std::unique_lock<std::recursive_mutex> guard(HostLock, std::try_to_lock);
    if (!guard.owns_lock()) {
        Violation(name + std::string(BlockRunning.load() ? " while a block runs" : " while another thread holds the lock"));
        ++Waiters;
        guard.lock();
        --Waiters;
    }
    if (!data) {
        Violation(name + " without a pin format");
        return 0;
    }
    PinFormat format;
    std::memcpy(&format, As<const void>(data), sizeof format);
    entry.Pin = format;
    format.Buffer = nullptr;
    const int32_t count = int32_t(Pins.size());
    if (opcode != HOST_REMOVE_OUTPUT) {
        if (format.Count < 0) {
            Violation(name + " with Count " + std::to_string(format.Count));
            return 0;
        }
        if (!PinFits(format))
            return 0; // more than the host gives a pin: refused, as a real host refuses it
    }

    if (opcode == HOST_SET_PIN_FORMAT) {
        if (index < 0 || index >= count) {
            Violation(name + " for pin " + std::to_string(index) + " of " + std::to_string(count));
            return 0;
        }
        if (index == count - 1)
            Violation(name + " for the status pin");
        AllocatePin(Pins[size_t(index)], format);
        return 1;
    }

    if (opcode == HOST_ADD_OUTPUT) {
        if (index != count - 1)
            Violation(name + " with index " + std::to_string(index) + " while there are " + std::to_string(count) +
                      " pins: the index must be the status pin's, asked again before each call");
        if (!Setup.AcceptPinChanges)
            return 0;
        if (count >= kMaxPins) {
            Violation(name + " refused: " + std::to_string(count) + " pins already");
            return 0;
        }
        Pin pin;
        AllocatePin(pin, format);
        Pins.insert(Pins.end() - (count > 0 ? 1 : 0), std::move(pin));
        PinCountCache = int32_t(Pins.size());
        return 1;
    }

    // HOST_REMOVE_OUTPUT
    if (count < 2) {
        Violation(name + " with no channel pin left");
        return 0;
    }
    if (index != count - 2)
        Violation(name + " with index " + std::to_string(index) + " while there are " + std::to_string(count) +
                  " pins: the index must be the last channel pin's, asked again before each call");
    if (!Setup.AcceptPinChanges)
        return 0;
    Pins.erase(Pins.end() - 2);
    PinCountCache = int32_t(Pins.size());
    return 1;
}

int32_t Instance::RegisterParam(int32_t index, intptr_t data, TraceEntry& entry)
{
    if (!data) {
        Violation("HOST_REGISTER_PARAM without a descriptor");
        return 0;
    }
    std::string problem;
    ParamCopy copy = CopyDescriptor(*As<const ParamDescriptor>(data), &problem);
    if (!problem.empty())
        Violation("HOST_REGISTER_PARAM of id " + std::to_string(copy.Id) + ": " + problem);
    const int32_t expectedIndex = copy.DetailKind == PARAM_DETAIL_LIST ? 1 : 0;
    if (index != expectedIndex)
        Violation("HOST_REGISTER_PARAM of id " + std::to_string(copy.Id) + " with index " + std::to_string(index));
    entry.Param = copy;
    std::lock_guard<std::mutex> guard(RecordMutex);
    Enabled[copy.Id] = copy.Enabled;
    auto same = std::find_if(Registered.begin(), Registered.end(), [&](const ParamCopy& p) { return p.Id == copy.Id; });
    if (same != Registered.end())
        *same = std::move(copy); // registering again replaces the host's copy
    else
        Registered.push_back(std::move(copy));
    return 1;
}

int32_t Instance::ParamState(int32_t index, intptr_t data, TraceEntry& entry)
{
    if (!data) {
        Violation("HOST_PARAM_STATE without a descriptor");
        return 0;
    }
    if (index != 2)
        Violation("HOST_PARAM_STATE with index " + std::to_string(index));
    // Only the fixed part is read: the record carries no detail, and one it did carry is not ours
    // to follow.
    ParamDescriptor head;
    std::memcpy(&head, As<const void>(data), sizeof head);
    const void* detail = head.Detail;
    head.Detail = nullptr;
    ParamCopy copy = CopyDescriptor(head);
    copy.DetailPointer = detail;
    const bool zeroFilled = copy.Name.empty() && copy.NameZeroFilled && copy.ReservedZero && copy.AuxFlag == 0 &&
                            copy.ValueType == 0 && copy.ValueSize == 0 && detail == nullptr;
    if (!zeroFilled)
        Violation("HOST_PARAM_STATE for id " + std::to_string(copy.Id) +
                  " with more than Enabled and Id set");
    entry.Param = copy;
    std::lock_guard<std::mutex> guard(RecordMutex);
    Enabled[copy.Id] = copy.Enabled;
    return 1;
}

} // namespace refhost
