// The trampolines of a PlugIn's operations table: each turns the host's call into a call on the
// object and lets nothing escape back across the boundary. Behaviour lives in PlugIn.

#include "host/PlugIn.h"

namespace {

PlugIn* Self(KaEffect* effect) { return static_cast<PlugIn*>(effect); }

// Slot 1. Host thread, through UnLoadEffect.
void TESSARON_STDCALL DestroySlot(KaEffect* self) noexcept { delete Self(self); }
// Slot 2.
void TESSARON_STDCALL GetEffectNameSlot(KaEffect* self, char* name) noexcept { Self(self)->GetEffectName(name); }
// Slot 3. Host thread, never during a block.
void TESSARON_STDCALL StartSlot(KaEffect* self) noexcept { Self(self)->Start(); }
// Slot 4. The host's processing thread.
int32_t TESSARON_STDCALL ProcessSlot(KaEffect* self, void* inputs, PinFormat** outputs, uint8_t* control) noexcept
{
    return Self(self)->Process(inputs, outputs, control);
}
// Slot 5. Host thread, never during a block.
void TESSARON_STDCALL StopSlot(KaEffect* self) noexcept { Self(self)->Stop(); }
// Slot 6.
uint8_t TESSARON_STDCALL GetPinNameSlot(KaEffect* self, int32_t pin, int32_t selector, char* text) noexcept
{
    return Self(self)->GetPinName(pin, selector, text);
}
// Slot 9: answers the number of inputs, whatever it is asked.
int32_t TESSARON_STDCALL HostQuery2Slot(KaEffect* self, uint32_t, uint32_t) noexcept
{
    return self->Ops->GetInputCount(self);
}
// Slot 11.
void TESSARON_STDCALL SetParameterSlot(KaEffect* self, int32_t id, void* value, uint32_t) noexcept
{
    Self(self)->SetParameter(id, value);
}
// Slot 12.
int32_t TESSARON_STDCALL GetParameterSlot(KaEffect* self, int32_t id, void* value) noexcept
{
    return Self(self)->GetParameter(id, value);
}
// Slot 13.
int32_t TESSARON_STDCALL GetPinFormatSlot(KaEffect* self, int32_t pin, int32_t selector, PinFormat* record) noexcept
{
    return Self(self)->GetPinFormat(pin, selector, record);
}
// Slot 14.
void* TESSARON_STDCALL GetDialogWindowSlot(KaEffect* self) noexcept { return Self(self)->GetDialogWindow(); }
// Slots 18 and 19.
void TESSARON_STDCALL SaveSettingsSlot(KaEffect* self) noexcept { Self(self)->SaveSettings(); }
void TESSARON_STDCALL LoadSettingsSlot(KaEffect* self) noexcept { Self(self)->LoadSettings(); }
// Slot 21.
void TESSARON_STDCALL NotifySlot(KaEffect* self, uint32_t a, uint32_t b) noexcept { Self(self)->Notify(a, b); }
// Slot 23. Host thread, never during a block.
int32_t TESSARON_STDCALL PinFormatChangedSlot(KaEffect* self, uint32_t, uint32_t, PinFormat* format) noexcept
{
    return Self(self)->PinFormatChanged(format);
}
// Slot 26.
void TESSARON_STDCALL RegisterParametersSlot(KaEffect* self) noexcept { Self(self)->RegisterParameters(); }

const EffectOps MakePlugInOps()
{
    EffectOps ops = KaEffect::DefaultOps;
    ops.Destroy = DestroySlot;
    ops.GetEffectName = GetEffectNameSlot;
    ops.Start = StartSlot;
    ops.Process = ProcessSlot;
    ops.Stop = StopSlot;
    ops.GetPinName = GetPinNameSlot;
    ops.HostQuery2 = HostQuery2Slot;
    ops.SetParameter = SetParameterSlot;
    ops.GetParameter = GetParameterSlot;
    ops.GetPinFormat = GetPinFormatSlot;
    ops.GetDialogWindow = GetDialogWindowSlot;
    ops.SaveSettings = SaveSettingsSlot;
    ops.LoadSettings = LoadSettingsSlot;
    ops.Notify = NotifySlot;
    ops.PinFormatChanged = PinFormatChangedSlot;
    ops.RegisterParameters = RegisterParametersSlot;
    return ops;
}

} // namespace

const EffectOps kPlugInOps = MakePlugInOps();
