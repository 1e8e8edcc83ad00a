// One hosted effect: creation and unloading, the operations called through the table, the pins
// the host owns, the plug-in's lock and what the host recorded.

#include <algorithm>
#include <cstring>

#include "HostContext.h"
#include "LockHolds.h"
#include "platform/Window.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace refhost {

// ---- Registry and per-thread state ----

namespace detail {

namespace {
// Guards the map, not the instances in it: a pointer from FindInstance is used after this lock is
// released, so the instance has to be kept alive by its owner.
std::mutex RegistryMutex;
std::map<uint32_t, Instance*>& Registry()
{
    // Built on first use, so registering does not depend on the order in which the files' statics
    // are initialised.
    static std::map<uint32_t, Instance*> registry;
    return registry;
}
// Recognisable in a dump, and never 0.
std::atomic<uint32_t> NextId{0x7E500001};
} // namespace

CurrentCall& ThisThread()
{
    thread_local CurrentCall current;
#if defined(_WIN32)
    // MinGW's thread_local is emulated (a key lookup in the threads library per access), and a
    // block's callbacks ask for it every time; the system's own slot keeps the address for a
    // read of the thread's block. The storage stays the thread_local one, freed with its thread.
    static const DWORD slot = ::TlsAlloc();
    // Without a free slot the thread_local object is used directly. The slot number is shared by
    // all threads, while the address stored in it belongs to one thread; it is null until that
    // thread's first call here.
    if (slot != TLS_OUT_OF_INDEXES) {
        if (void* cached = ::TlsGetValue(slot))
            return *static_cast<CurrentCall*>(cached);
        ::TlsSetValue(slot, &current);
    }
#endif
    return current;
}

// The atomic increment gives each caller its own id, even when several threads create instances at
// once.
uint32_t NewInstanceId() { return NextId++; }

void RegisterInstance(uint32_t id, Instance* instance)
{
    std::lock_guard<std::mutex> guard(RegistryMutex);
    Registry()[id] = instance;
}

// Erasing an id that is not there does nothing, so Destroy and the destructor can both call this.
void UnregisterInstance(uint32_t id)
{
    std::lock_guard<std::mutex> guard(RegistryMutex);
    Registry().erase(id);
}

// Returns null for an id that was not registered or has been removed.
Instance* FindInstance(uint32_t id)
{
    std::lock_guard<std::mutex> guard(RegistryMutex);
    auto found = Registry().find(id);
    return found == Registry().end() ? nullptr : found->second;
}

} // namespace detail

// ---- Operation scope ----

namespace {
// One watcher for the whole process, null when there is none. It is atomic because operations
// start and end on several threads while it may be exchanged.
std::atomic<OperationWatcher> Watcher{nullptr};

// The order must be that of the table of operations, since NullSlot and EffectSlotName find names
// by position. Index 3 is "Process", which is reported as slot 4.
const char* const kSlotNames[kEffectOpCount] = {
    "Destroy", "GetEffectName", "Start", "Process", "Stop", "GetPinName", "GetInputCount", "GetOutputCount",
    "HostQuery2", "HostQuery3", "SetParameter", "GetParameter", "GetPinFormat", "GetDialogWindow", "Reserved1",
    "Reserved2", "Reserved3", "SaveSettings", "LoadSettings", "Reserved4", "Notify", "Reserved5",
    "PinFormatChanged", "Reserved6", "Reserved7", "RegisterParameters"};

// The first null slot of the effect's table, said as the host reports it; "" when there is none.
std::string NullSlot(const KaEffect* effect)
{
    // Tested first, because the copy below reads through this pointer.
    if (!effect->Ops)
        return "the effect's table of operations is null";
    // The table is copied into an array of pointers so that its slots can be walked by index. The
    // assertion stops the build if the struct and the slot count drift apart.
    void* slots[kEffectOpCount];
    static_assert(sizeof slots == sizeof(EffectOps), "one pointer per slot");
    std::memcpy(slots, effect->Ops, sizeof slots);
    for (int i = 0; i < kEffectOpCount; ++i)
        if (!slots[i])
            return "slot " + std::to_string(i + 1) + " (" + kSlotNames[i] + ") of the effect's table is null";
    return "";
}
} // namespace

// Takes effect with the next scope that opens or closes on any thread; null turns watching off.
void WatchOperations(OperationWatcher watcher) { Watcher = watcher; }

// Numbers start at 1, as in NullSlot's message: 4 gives "Process", while 0 or a number past the
// table gives an empty string.
const char* EffectSlotName(int number)
{
    return number >= 1 && number <= kEffectOpCount ? kSlotNames[number - 1] : "";
}

// Saved is copied from Current before the body overwrites During and Id, so scopes can nest when a
// callback leads the host into another operation.
Instance::OperationScope::OperationScope(Instance& host, const char* operation, int32_t id)
    : Host(host), Operation(operation), Current(detail::ThisThread()), Saved(Current)
{
    Current.During = operation;
    Current.Id = id;
    // Loaded once into a local, so a watcher removed between the test and the call cannot turn it
    // into a call through null.
    if (OperationWatcher watcher = Watcher.load())
        watcher(operation);
}

Instance::OperationScope::~OperationScope()
{
    // Runs while During still names this operation, so a lock left held is recorded under the
    // right name.
    Host.AfterCall(Operation);
    // Only During and Id are put back. Restoring the whole record would also reset LoadNext, which
    // RestoreProject reads after the LoadSettings scope has closed.
    Current.During = Saved.During;
    Current.Id = Saved.Id;
    // The watcher hears which operation is resumed, or an empty string when the outermost one has
    // ended.
    if (OperationWatcher watcher = Watcher.load())
        watcher(Current.During ? Current.During : "");
}

// Called from Call's catch block. Call then returns a value-initialised result, so the caller sees
// 0 or null after an exception.
void Instance::OperationScope::Threw()
{
    Host.Violation(std::string("a C++ exception crossed the boundary out of ") + Operation);
}

// ---- Creation and unloading ----

Instance::Instance(Module& module, const Settings& settings)
    : Owner(&module), InstanceId(detail::NewInstanceId()), Setup(settings), BlockLengthAnswer(settings.BlockLength),
      SampleFormatAnswer(settings.SampleFormat), UiThread(std::this_thread::get_id()),
      Holds(std::make_unique<detail::LockHoldTable>(DepthMutex))
{
}

// Pins come first, then the registration, the effect, the check of its table and the dialog.
// Findings the host can live with are recorded as violations; without a usable effect the result
// is null and the reason goes into error, if given.
std::unique_ptr<Instance> Instance::Create(Module& module, const Settings& settings, std::string* error)
{
    std::unique_ptr<Instance> self(new Instance(module, settings));

    // The shape of a new effect, as the module announces it.
    char name[kEffectNameSize + 4] = {};
    int32_t value = 0;
    EffectInfo info{};
    {
        OperationScope scope(*self, "GetInfoEffect");
        scope.Call([&] { module.GetInfoEffect(name, &value, &info); });
    }
    // A count outside 1 to kMaxPins is recorded and replaced by 2, so that creation can go on with
    // a playing pin and a status pin.
    int32_t outputs = info.OutputCount;
    if (outputs < 1 || outputs > kMaxPins) {
        self->Violation("GetInfoEffect announced " + std::to_string(outputs) + " output pins");
        outputs = 2;
    }
    {
        // Until the plug-in describes them, pins take the formats a host would assume.
        std::vector<PinFormat> formats(static_cast<size_t>(outputs));
        // The last pin is the status pin. With 3 outputs, pins 0 and 1 play with a Count of one
        // block length, and pin 2 gets the status flags and a Count of 1.
        for (int32_t i = 0; i < outputs; ++i) {
            PinFormat& format = formats[size_t(i)];
            const bool status = i == outputs - 1;
            format.Flags = status ? STATUS_PIN_FLAGS : PIN_PLAY_BUFFER;
            format.Length = format.Count = status ? 1 : settings.BlockLength;
        }
        // The pins stand before LoadEffect is called, because a callback can already come during
        // that call.
        self->SetPins(formats);
    }

    // Registered before LoadEffect, since a callback made while it runs is led to its instance by
    // this id.
    detail::RegisterInstance(self->InstanceId, self.get());
    KaEffect* effect = nullptr;
    {
        OperationScope scope(*self, "LoadEffect");
        effect = scope.Call([&] { return module.LoadEffect(&Instance::Callback, self->InstanceId, settings.LoadArg3); });
    }
    // An exception out of LoadEffect ends here too, as Call turns it into a null pointer.
    if (!effect) {
        detail::UnregisterInstance(self->InstanceId);
        if (error)
            *error = "LoadEffect returned no effect";
        return nullptr;
    }
    // Checked before the first call through the table. Effect has not been set yet, so destroying
    // self does not try to unload this one.
    if (const std::string nullSlot = NullSlot(effect); !nullSlot.empty()) {
        // Nothing of such an effect can be called safely; it is left as it is.
        detail::UnregisterInstance(self->InstanceId);
        if (error)
            *error = nullSlot;
        return nullptr;
    }
    // Null when no callback carried an effect during the load. A difference is only recorded; the
    // returned pointer is the one used from here on.
    if (KaEffect* seen = self->EffectDuringLoad.load(); seen && seen != effect)
        self->Violation("a callback during LoadEffect carried an effect other than the one LoadEffect returned");
    // Has to be set before GetDialogWindow, which calls through it.
    self->Effect = effect;
    self->Dialog = self->GetDialogWindow();
    if (settings.PinFormatsFromPlugIn)
        self->RefreshPinFormats();
    return self;
}

// Unloads first, while the id still leads callbacks here.
Instance::~Instance()
{
    if (Effect)
        Unload();
    // Destroying a std::thread that is still joinable ends the program. This join covers a worker
    // that Destroy did not wait for because there was no effect.
    if (Worker.joinable())
        Worker.join();
    detail::UnregisterInstance(InstanceId);
}

int32_t Instance::Unload()
{
    return Destroy(false);
}

void Instance::DestroyThroughSlot()
{
    Destroy(true);
}

// Shared by Unload and DestroyThroughSlot, which differ only in the call that ends the effect. The
// slot has no result, so that way returns 0.
int32_t Instance::Destroy(bool throughSlot)
{
    // A second unload does nothing, which lets the destructor follow an explicit Unload or
    // DestroyThroughSlot.
    if (!Effect)
        return 0;
    // The processing thread must be finished first, or it could call into an effect that is
    // already gone.
    if (Worker.joinable())
        WaitProcessing();
    // Kept in a local because the member is cleared before the window is checked below.
    void* dialog = Dialog;
    int32_t result = 0;
    if (throughSlot) {
        OperationScope scope(*this, "Destroy");
        scope.Call([&] { Effect->Ops->Destroy(Effect); });
    } else {
        OperationScope scope(*this, "UnLoadEffect");
        result = scope.Call([&] { return Owner->UnLoadEffect(Effect); });
    }
    Effect = nullptr;
    Dialog = nullptr;
    IsRunningFlag = false;
    // Removed after the call and not before it, so callbacks the plug-in makes while it is torn
    // down still find this instance.
    detail::UnregisterInstance(InstanceId);
    // On its own thread the dialog goes with the effect; an unload on a host thread leaves it to
    // be destroyed when its thread next handles messages (PumpUI checks it then).
    if (dialog && platform::IsWindow(dialog)) {
        if (std::this_thread::get_id() == UiThread)
            Violation("the dialog window still exists after UnLoadEffect");
        else
            LeftDialog = dialog;
    }
    return result;
}

// ---- Operations through the table ----

void Instance::GetEffectName(char name[kEffectNameSize])
{
    OperationScope scope(*this, "GetEffectName");
    scope.Call([&] { Effect->Ops->GetEffectName(Effect, name); });
}

std::string Instance::EffectName()
{
    // One byte larger than the plug-in's field, and strnlen stops at the field's size, so a name
    // that fills all of it is still read correctly.
    char name[kEffectNameSize + 1] = {};
    GetEffectName(name);
    return std::string(name, strnlen(name, kEffectNameSize));
}

void Instance::Start()
{
    OperationScope scope(*this, "Start");
    scope.Call([&] { Effect->Ops->Start(Effect); });
    // Raised after Start has returned and lowered before Stop is called, so the flag covers the
    // time between the two calls. An exception in Start does not keep it from being raised,
    // because Call has already absorbed it.
    IsRunningFlag = true;
}

void Instance::Stop()
{
    IsRunningFlag = false;
    OperationScope scope(*this, "Stop");
    scope.Call([&] { Effect->Ops->Stop(Effect); });
}

uint8_t Instance::GetPinName(int32_t pin, int32_t selector, char* text)
{
    OperationScope scope(*this, "GetPinName");
    return scope.Call([&] { return Effect->Ops->GetPinName(Effect, pin, selector, text); });
}

std::string Instance::PinName(int32_t pin)
{
    // Zeroed, so a plug-in that writes nothing gives an empty name. The call does not tell the
    // plug-in that there are 64 bytes.
    char text[64] = {};
    GetPinName(pin, 0, text);
    return std::string(text, strnlen(text, sizeof text));
}

int32_t Instance::GetInputCount()
{
    OperationScope scope(*this, "GetInputCount");
    return scope.Call([&] { return Effect->Ops->GetInputCount(Effect); });
}

int32_t Instance::GetOutputCount()
{
    OperationScope scope(*this, "GetOutputCount");
    return scope.Call([&] { return Effect->Ops->GetOutputCount(Effect); });
}

int32_t Instance::HostQuery2(uint32_t a, uint32_t b)
{
    OperationScope scope(*this, "HostQuery2");
    return scope.Call([&] { return Effect->Ops->HostQuery2(Effect, a, b); });
}

int32_t Instance::HostQuery3(uint32_t a, uint32_t b)
{
    OperationScope scope(*this, "HostQuery3");
    return scope.Call([&] { return Effect->Ops->HostQuery3(Effect, a, b); });
}

// The id goes into the scope as well, so a lock hold that begins during this call is recorded with
// the parameter it belongs to.
void Instance::SetParameter(int32_t id, void* value, uint32_t word)
{
    OperationScope scope(*this, "SetParameter", id);
    scope.Call([&] { Effect->Ops->SetParameter(Effect, id, value, word); });
}

int32_t Instance::GetParameter(int32_t id, void* value)
{
    OperationScope scope(*this, "GetParameter", id);
    return scope.Call([&] { return Effect->Ops->GetParameter(Effect, id, value); });
}

int32_t Instance::GetPinFormat(int32_t pin, int32_t selector, PinFormat* record)
{
    OperationScope scope(*this, "GetPinFormat");
    return scope.Call([&] { return Effect->Ops->GetPinFormat(Effect, pin, selector, record); });
}

void* Instance::GetDialogWindow()
{
    OperationScope scope(*this, "GetDialogWindow");
    return scope.Call([&] { return Effect->Ops->GetDialogWindow(Effect); });
}

// SaveProject points this thread's SaveSink at its own list around this call, so the call has to
// run on the thread that set it.
void Instance::SaveSettings()
{
    OperationScope scope(*this, "SaveSettings");
    scope.Call([&] { Effect->Ops->SaveSettings(Effect); });
}

// RestoreProject sets LoadSource and LoadNext on this thread before the call and reads LoadNext
// afterwards to learn how many chunks were consumed.
void Instance::LoadSettings()
{
    OperationScope scope(*this, "LoadSettings");
    scope.Call([&] { Effect->Ops->LoadSettings(Effect); });
}

void Instance::Notify(uint32_t a, uint32_t b)
{
    OperationScope scope(*this, "Notify");
    scope.Call([&] { Effect->Ops->Notify(Effect, a, b); });
}

// An exception reads as 0 here, like a plug-in that answered 0.
int32_t Instance::PinFormatChanged(PinFormat* format)
{
    OperationScope scope(*this, "PinFormatChanged");
    return scope.Call([&] { return Effect->Ops->PinFormatChanged(Effect, 0, 0, format); });
}

void Instance::RegisterParameters()
{
    OperationScope scope(*this, "RegisterParameters");
    scope.Call([&] { Effect->Ops->RegisterParameters(Effect); });
}

// Gives any other call the same trace, exception and lock handling. The name is kept as a pointer,
// not copied, so it must stay valid until the call ends.
void Instance::CallAs(const char* operation, const std::function<void()>& call)
{
    OperationScope scope(*this, operation);
    scope.Call([&] { call(); });
}

// ---- Typed parameters ----

void Instance::SetInt(int32_t id, int32_t value) { SetParameter(id, &value); }
// Only one byte lies behind the pointer, so the id must be one whose value the plug-in treats as a
// single byte.
void Instance::SetByte(int32_t id, uint8_t value) { SetParameter(id, &value); }
void Instance::SetDouble(int32_t id, double value) { SetParameter(id, &value); }

void Instance::SetText(int32_t id, const std::string& text)
{
    char buffer[1024] = {};
    // At most 1023 bytes are copied, so the zero-filled buffer keeps its terminator: a text of
    // 2000 bytes is cut to its first 1023.
    std::memcpy(buffer, text.data(), std::min(text.size(), sizeof buffer - 1));
    SetParameter(id, buffer);
}

void Instance::SetPinFormatParam(const PinFormat& format)
{
    // SetParameter hands out a writable pointer; the copy keeps the caller's record unchanged
    // whatever the plug-in does with it.
    PinFormat copy = format;
    SetParameter(5, &copy);
}

// The plug-in's result is dropped: if it writes nothing, initial comes back, so pass a value that
// can be told from a real answer.
int32_t Instance::GetInt(int32_t id, int32_t initial)
{
    int32_t value = initial;
    GetParameter(id, &value);
    return value;
}

uint8_t Instance::GetByte(int32_t id, uint8_t initial)
{
    uint8_t value = initial;
    GetParameter(id, &value);
    return value;
}

double Instance::GetDouble(int32_t id, double initial)
{
    double value = initial;
    GetParameter(id, &value);
    return value;
}

std::string Instance::GetText(int32_t id)
{
    char buffer[1024] = {};
    GetParameter(id, buffer);
    // Without a terminator the text ends at the buffer's 1024 bytes instead of running past them.
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

PinFormat Instance::GetPinFormatParam()
{
    PinFormat format{};
    GetParameter(5, &format);
    return format;
}

// ---- Pins ----

uint8_t* Pin::Elements() { return Storage.data() + kGuardBytes; }
const uint8_t* Pin::Elements() const { return Storage.data() + kGuardBytes; }

// Divides the limit instead of multiplying the count, so the test cannot overflow. At a width of
// 4, Count may go up to kMaxPinBytes / 4; at a width of 0 any count that is not negative fits.
bool PinFits(const PinFormat& format)
{
    const size_t width = size_t(PinElementWidth(format.Flags));
    return format.Count >= 0 && (width == 0 || size_t(format.Count) <= kMaxPinBytes / width);
}

// Lays the storage out as guard bytes, elements, guard bytes. The elements start at zero, and the
// old contents of the pin are lost. Callers hold the host's lock.
void Instance::AllocatePin(Pin& pin, const PinFormat& format)
{
    pin.Format = format;
    const size_t width = size_t(PinElementWidth(format.Flags));
    // The result counts only if PinFits agrees below; otherwise it is replaced by 0.
    size_t bytes = format.Count > 0 ? size_t(format.Count) * width : 0;
    if (!PinFits(format)) {
        // The plug-in's requests were refused before they came here; a format of the host's own
        // that cannot be had gives an empty pin. The record must never promise more than the
        // buffer holds: Process fills Count elements.
        pin.Format.Count = 0;
        bytes = 0;
    }
    pin.Bytes = bytes;
    pin.Storage.assign(kGuardBytes + bytes + kGuardBytes, kGuardValue);
    std::fill(pin.Elements(), pin.Elements() + bytes, uint8_t(0));
    // Set last, because assign may have moved the storage. A Buffer that came in with the format
    // is overwritten.
    pin.Format.Buffer = pin.Elements();
}

bool Instance::GuardsIntact(const Pin& pin) const
{
    // Compared as runs of bytes: the check follows every block of every pin.
    static const struct Guards {
        uint8_t Bytes[kGuardBytes];
        // Filled once, on the first check, and then only compared against.
        Guards() { std::memset(Bytes, kGuardValue, sizeof Bytes); }
    } guards;
    return std::memcmp(pin.Storage.data(), guards.Bytes, kGuardBytes) == 0 &&
           std::memcmp(pin.Elements() + pin.Bytes, guards.Bytes, kGuardBytes) == 0;
}

// Says how far the writes reached on either side of pin `index`'s elements, in elements where
// the pin's width gives them, and sets the guard bytes again.
std::string Instance::GuardDamage(Pin& pin, size_t index, int block)
{
    const std::string where = " on pin " + std::to_string(index) + " (Count " + std::to_string(pin.Format.Count) +
                              ") in block " + std::to_string(block);
    std::string found;
    size_t before = 0; // bytes before the buffer, counted from its start
    // Searches from the outermost byte inwards, so the first changed byte is the farthest one. A
    // change 3 bytes before the elements is found at i = kGuardBytes - 3 and gives 3.
    for (size_t i = 0; i < kGuardBytes; ++i)
        if (pin.Storage[i] != kGuardValue) {
            before = kGuardBytes - i;
            break;
        }
    size_t past = 0; // bytes past the elements
    const uint8_t* after = pin.Elements() + pin.Bytes;
    // Searches backwards from the far end for the same reason. If after[7] is the last changed
    // byte, past becomes 8, which is 2 elements at a width of 4.
    for (size_t i = kGuardBytes; i > 0; --i)
        if (after[i - 1] != kGuardValue) {
            past = i;
            break;
        }
    const size_t width = size_t(PinElementWidth(pin.Format.Flags));
    auto amount = [width](size_t bytes) {
        if (width == 0)
            return std::to_string(bytes) + " bytes";
        // Rounds up, so a partly overwritten element counts as one: 5 bytes at a width of 4 give
        // (5 + 3) / 4 = 2.
        const size_t elements = (bytes + width - 1) / width;
        return std::to_string(elements) + (elements == 1 ? " element" : " elements");
    };
    if (past)
        found = "Process wrote " + amount(past) + " past Count" + where;
    if (before)
        found += std::string(found.empty() ? "" : "; ") + "Process wrote " + amount(before) + " before the buffer" + where;
    // Without this reset the same damage would be reported again after the next block.
    std::memset(pin.Storage.data(), kGuardValue, kGuardBytes);
    std::memset(pin.Elements() + pin.Bytes, kGuardValue, kGuardBytes);
    return found;
}

int32_t Instance::PinCount() const
{
    const auto guard = TakeHostLock();
    return int32_t(Pins.size());
}

// The record is a copy, but its Buffer still points into the pin's storage. A pin number out of
// range gives an empty record.
PinFormat Instance::PinRecord(int32_t pin) const
{
    const auto guard = TakeHostLock();
    if (pin < 0 || size_t(pin) >= Pins.size())
        return PinFormat{};
    return Pins[size_t(pin)].Format;
}

// The lock is released on return, so the pointer holds only until the pins are set or this pin
// gets a new format.
const uint8_t* Instance::PinBuffer(int32_t pin) const
{
    const auto guard = TakeHostLock();
    if (pin < 0 || size_t(pin) >= Pins.size())
        return nullptr;
    return Pins[size_t(pin)].Elements();
}

size_t Instance::PinBytes(int32_t pin) const
{
    const auto guard = TakeHostLock();
    if (pin < 0 || size_t(pin) >= Pins.size())
        return 0;
    return Pins[size_t(pin)].Bytes;
}

// The first byte of the last pin. A result of 0 can also mean that there are no pins or that the
// last one is empty.
uint8_t Instance::StatusByte() const
{
    const auto guard = TakeHostLock();
    if (Pins.empty() || Pins.back().Bytes == 0)
        return 0;
    return Pins.back().Elements()[0];
}

void Instance::SetPins(const std::vector<PinFormat>& formats)
{
    const auto guard = TakeHostLock();
    Pins.clear();
    // Formats beyond kMaxPins are dropped without a note.
    Pins.resize(std::min(formats.size(), size_t(kMaxPins)));
    for (size_t i = 0; i < Pins.size(); ++i)
        AllocatePin(Pins[i], formats[i]);
    // Updated under the lock together with Pins, so the two agree once it is released.
    PinCountCache = int32_t(Pins.size());
}

void Instance::SetPinFormatByHost(int32_t pin, const PinFormat& format)
{
    const auto guard = TakeHostLock();
    if (pin >= 0 && size_t(pin) < Pins.size())
        AllocatePin(Pins[size_t(pin)], format);
}

// Fills the elements and leaves the guard bytes alone; overwriting those would look like damage
// done by Process.
void Instance::FillPin(int32_t pin, uint8_t value)
{
    const auto guard = TakeHostLock();
    if (pin >= 0 && size_t(pin) < Pins.size())
        std::fill(Pins[size_t(pin)].Elements(), Pins[size_t(pin)].Elements() + Pins[size_t(pin)].Bytes, value);
}

// Offers each pin's present record to the plug-in and reallocates the pin with what comes back.
// The lock is taken for each step and not held by this method across the plug-in's call.
void Instance::RefreshPinFormats()
{
    const int32_t count = PinCount();
    for (int32_t i = 0; i < count; ++i) {
        PinFormat record = PinRecord(i);
        void* const buffer = record.Buffer;
        // Only an answer of 1 counts as a description; after any other, or an exception, the pin
        // stays as it is.
        if (GetPinFormat(i, 1, &record) != 1)
            continue;
        if (record.Buffer != buffer)
            Violation("GetPinFormat changed the Buffer of pin " + std::to_string(i));
        // Recorded here and then refused by PinFits, so a negative Count does not reach the pin.
        if (record.Count < 0)
            Violation("GetPinFormat described pin " + std::to_string(i) + " with Count " + std::to_string(record.Count));
        if (!PinFits(record))
            continue; // the pin keeps what it had, as a host refuses a pin it cannot give
        // AllocatePin puts the host's own address into Buffer, so one the plug-in changed is
        // reported but not used.
        SetPinFormatByHost(i, record);
    }
}

// ---- Lock ----

int& Instance::DepthOfCallingThread()
{
    return Depths[std::this_thread::get_id()]; // caller holds DepthMutex
}

int Instance::LockDepth() const
{
    std::lock_guard<std::mutex> guard(DepthMutex);
    // Uses find because operator[] would add an entry for every thread that merely asks.
    auto found = Depths.find(std::this_thread::get_id());
    return found == Depths.end() ? 0 : found->second;
}

int Instance::TotalLockDepth() const
{
    std::lock_guard<std::mutex> guard(DepthMutex);
    int total = 0;
    for (const auto& entry : Depths)
        total += entry.second;
    return total;
}

// Waiters is raised for the time of the wait, which lets the processing thread see that somebody
// wants in. The mutex is recursive, so a thread that holds HOST_LOCK for the plug-in can still
// call PinRecord and the like.
std::unique_lock<std::recursive_mutex> Instance::TakeHostLock() const
{
    ++Waiters;
    std::unique_lock<std::recursive_mutex> guard(HostLock);
    --Waiters;
    return guard;
}

void Instance::LockForPlugIn()
{
    // The processing thread lets waiting lockers in between blocks.
    const ThreadRole role = RoleOfCallingThread();
    ++Waiters;
    if (role == ThreadRole::Ui)
        UiWaiting = true;
    // Locked without a guard object, since the matching unlock comes in a later call, from
    // UnlockForPlugIn or ReleaseLeftoverLocks.
    HostLock.lock();
    // Read once the lock is owned, so the time spent waiting does not count as holding.
    const int64_t since = detail::LockClockNs();
    if (role == ThreadRole::Ui)
        UiWaiting = false;
    --Waiters;
    bool began = false;
    {
        std::lock_guard<std::mutex> guard(DepthMutex);
        // Only the outermost lock begins a hold. Two locks and two unlocks take the depth through
        // 1, 2, 1, 0; the hold begins at the first 1 and ends at 0.
        if (++DepthOfCallingThread() == 1) {
            const detail::CurrentCall& current = detail::ThisThread();
            Holds->Began(role, current.During, current.Id, since);
            began = true;
        }
        ++DepthsHeld;
    }
    // The hook runs with the host's lock held but DepthMutex free, so it may ask for LockDepth
    // without blocking itself.
    if (AfterHostThreadLock && role == ThreadRole::Other) {
        AfterHostThreadLock();
        // The host's own wait is no part of the plug-in's hold: the hold starts after it.
        if (began) {
            std::lock_guard<std::mutex> guard(DepthMutex);
            Holds->Restart(detail::LockClockNs());
        }
    }
}

bool Instance::UnlockForPlugIn(int64_t* heldNs)
{
    {
        std::lock_guard<std::mutex> guard(DepthMutex);
        int& depth = DepthOfCallingThread();
        // Refuses an unlock without a lock of this thread's own; unlocking a mutex the thread does
        // not own is undefined.
        if (depth == 0)
            return false;
        --depth;
        --DepthsHeld;
        // An inner unlock reports 0, and so does a hold for which Ended gives a negative time.
        const int64_t held = depth == 0 ? Holds->Ended(detail::LockClockNs()) : 0;
        if (heldNs)
            *heldNs = held < 0 ? 0 : held;
    }
    // Comes after the hold has been ended. The other way round, the next thread could begin its
    // hold while this one was still on record.
    HostLock.unlock();
    return true;
}

void Instance::ReleaseLeftoverLocks(const char* operation)
{
    // A thread's own lock count is part of the sum, so a sum of 0 means this thread holds none.
    if (DepthsHeld.load() == 0)
        return;
    int depth = 0;
    {
        std::lock_guard<std::mutex> guard(DepthMutex);
        auto found = Depths.find(std::this_thread::get_id());
        // The sum was not 0, but the locks belong to another thread, which is free to keep them
        // while this operation returns.
        if (found == Depths.end() || found->second == 0)
            return;
        depth = found->second;
        found->second = 0;
        DepthsHeld -= depth;
        // Nested locks form one hold, so it is ended once whatever the depth, while the mutex
        // below needs one unlock per level.
        Holds->Ended(detail::LockClockNs());
    }
    Violation("HOST_LOCK still held (depth " + std::to_string(depth) + ") when " + operation + " returned");
    // Released here so that the host can go on and report what follows.
    for (int i = 0; i < depth; ++i)
        HostLock.unlock();
}

// Runs from the scope's destructor, so on the thread that made the call, and also after an
// exception was absorbed.
void Instance::AfterCall(const char* operation)
{
    ReleaseLeftoverLocks(operation);
}

// ---- Dialog ----

int Instance::PumpUI()
{
    // Handling messages runs the dialog's own code, so it is treated like a call into the plug-in.
    OperationScope scope(*this, "PumpMessages");
    int total = 0;
    // Bounded: a dialog that keeps posting to itself must not hang the host.
    for (int round = 0; round < 1000; ++round) {
        const int ran = platform::PumpMessages();
        if (ran <= 0)
            break;
        total += ran;
    }
    // Taken out of the member, so a leftover window is checked once, after the messages above gave
    // its thread the chance to destroy it.
    if (void* left = LeftDialog.exchange(nullptr)) {
        if (platform::IsWindow(left))
            Violation("the dialog window still exists after UnLoadEffect on a host thread and the UI thread's messages");
    }
    return total;
}

// Runs work on a new thread while this one keeps handling messages, so a call that waits for the
// UI thread can finish. Returns false when the time runs out.
bool Instance::RunOnHostThread(std::function<void()> work, std::chrono::milliseconds timeout)
{
    // Shared with the worker, because after a timeout the worker may still store into it when this
    // method has long returned. Whatever work refers to must live as long.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([work = std::move(work), done] {
        work();
        done->store(true);
    });
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done->load()) {
        {
            OperationScope scope(*this, "PumpMessages");
            platform::PumpMessages();
        }
        // Tested after the messages were handled, so even a timeout of 0 gives them one turn.
        if (std::chrono::steady_clock::now() > deadline) {
            Violation("a host thread's call did not return within " + std::to_string(timeout.count()) +
                      " ms while the UI thread pumped: a deadlock");
            // Joining a thread that is stuck would hang the host as well, so it is left to itself.
            worker.detach();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    worker.join();
    // Handles messages posted just before the worker finished, and checks the dialog if the work
    // unloaded the effect.
    PumpUI();
    return true;
}

int Instance::ModalDepth() const
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    return Modal;
}

// ---- Records ----

void Instance::Violation(const std::string& what)
{
    // The operation is taken from this thread's record, so a finding during a block reads "during
    // Process: ..." whatever other threads are doing. RecordMutex is not recursive: callers must
    // not hold it.
    const detail::CurrentCall& current = detail::ThisThread();
    std::string line = what;
    if (current.During && *current.During)
        line = std::string("during ") + current.During + ": " + what;
    std::lock_guard<std::mutex> guard(RecordMutex);
    // A plug-in that breaks a rule in every block says so once per block: the first are kept.
    if (Problems.size() < kViolationsKept)
        Problems.push_back(std::move(line));
    else
        ++ProblemsNotKept;
}

std::vector<std::string> Instance::Violations() const
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    std::vector<std::string> all = Problems;
    // The count of dropped findings is added to the returned copy only, so the result can be one
    // line longer than kViolationsKept.
    if (ProblemsNotKept)
        all.push_back("and " + std::to_string(ProblemsNotKept) + " more findings that were not kept");
    return all;
}

void Instance::ClearViolations()
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    Problems.clear();
    ProblemsNotKept = 0;
}

// Returns a copy, so the caller can walk it while other threads go on recording.
std::vector<TraceEntry> Instance::Trace() const
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    return TraceLog;
}

std::vector<TraceEntry> Instance::TraceOf(int32_t opcode) const
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    std::vector<TraceEntry> entries;
    for (const TraceEntry& entry : TraceLog)
        if (entry.Opcode == opcode)
            entries.push_back(entry);
    return entries;
}

void Instance::ClearTrace()
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    TraceLog.clear();
}

std::vector<std::string> Instance::Log() const
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    return LogLines;
}

// The pointer leads into Registered itself and the lock is gone on return, so use it only while no
// parameter is being registered. Of entries with the same id the first is found.
const ParamCopy* Instance::FindParameter(int32_t id) const
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    for (const ParamCopy& param : Registered)
        if (param.Id == id)
            return &param;
    return nullptr;
}

// An empty result means that no state was recorded for this id, which is different from a recorded
// 0.
std::optional<uint8_t> Instance::EnabledState(int32_t id) const
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    auto found = Enabled.find(id);
    if (found == Enabled.end())
        return std::nullopt;
    return found->second;
}

ThreadRole Instance::RoleOfCallingThread() const
{
    // Tested before the UI thread's id, so a thread marked as processing for this instance has
    // that role whichever thread it is. One processing for another instance is Ui or Other here.
    if (detail::ThisThread().ProcessingFor == this)
        return ThreadRole::Processing;
    return std::this_thread::get_id() == UiThread ? ThreadRole::Ui : ThreadRole::Other;
}

} // namespace refhost
