// A sequence of what a host and a user do to one effect: parameter writes and reads by id and
// value bytes, pin changes through the effect (parameter 5, slot 23) and by the host itself
// (rewiring pins without telling the effect, a new block length), clicks, list choices, typing
// in the length field and presses on the position bar in the dialog, file choices through the
// open-file dialog, Start and Stop, saves and restores, with blocks processed between them.
//
// Besides the sanitizers and the host's own checks, each read of a parameter must keep to the
// host's 1024-byte buffer and end its texts inside it.

#include <algorithm>
#include <cstring>
#include <string>

#include "ActionsInput.h"
#include "SettingsInput.h"
#include "resource.h"
#include "support/HostedEffect.h"
#include "support/Narration.h"
#include "support/PinChoice.h"
#include "support/TextChoice.h"
#include "platform/headless/HeadlessTesting.h"

using namespace actions;

namespace {

// A parameter value travels in a buffer of the largest value form, a 1024-byte text; the bytes
// behind it show a read that did not keep to it.
constexpr size_t kValueBytes = 1024;
constexpr size_t kBehindBytes = 64;
constexpr uint8_t kUntouched = 0xEE;

constexpr int kButtons[] = {IDC_LOAD_FILE, IDC_LOOP, IDC_REWIND, IDC_TO_END, IDC_PAUSE, IDC_ADJUST_BITS};
constexpr int kLists[] = {IDC_TYPE_LIST, IDC_CHANNEL_LIST, IDC_PIN_KIND, IDC_DATA_TYPE};
constexpr const char* kLengthTexts[] = {"16", "2", "1", "0", "256", "4096", "999999", "9999999",
                                        "-5", "abc", "", " 12", "3x", "65536"};
constexpr size_t kLengthTextCount = sizeof kLengthTexts / sizeof kLengthTexts[0];

// The open-file dialog is cancelled for this form byte of LoadFile.
constexpr uint8_t kCancelForm = uint8_t(fuzzsupport::TextForm::Count);

int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

uint16_t U16At(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint16_t(bytes[at] | (bytes[at + 1] << 8));
}

class Session {
public:
    explicit Session(const Plan& plan)
        : Effect(fuzzsupport::FuzzSettings(int32_t(plan.BlockLengthLessOne) + 1, kSampleFormats[plan.SampleFormat])),
          Host(Effect.Host())
    {
        Effect.User(); // the dialog is shown from the start
    }

    void Run(const Action& action);
    void End() { Effect.Finish(); }

private:
    void Set(int32_t id, const uint8_t* bytes, size_t count)
    {
        std::vector<uint8_t> value(kValueBytes + kBehindBytes, 0);
        std::memcpy(value.data(), bytes, count);
        fuzzsupport::Say("SetParameter %d", int(id));
        Host.SetParameter(id, value.data());
    }
    void Get(int32_t id);
    void HostSetPins(int32_t channelPins, const PinFormat& format);

    fuzzsupport::HostedEffect Effect;
    refhost::Instance& Host;
    int BlocksLeft = kMaxBlocksPerInput;
};

void Session::Get(int32_t id)
{
    std::vector<uint8_t> value(kValueBytes + kBehindBytes, kUntouched);
    Host.GetParameter(id, value.data());
    for (size_t i = kValueBytes; i < value.size(); ++i)
        if (value[i] != kUntouched)
            fuzzsupport::ReportFinding("GetParameter " + std::to_string(id) + " wrote beyond the host's 1024 bytes");
    const bool text = id == 0 || id == 8 || id == 10;
    if (text && !std::memchr(value.data(), 0, kValueBytes))
        fuzzsupport::ReportFinding("GetParameter " + std::to_string(id) + " left its text without an end");
}

void Session::HostSetPins(int32_t channelPins, const PinFormat& format)
{
    std::vector<PinFormat> pins(size_t(channelPins), format);
    pins.push_back(fuzzsupport::StatusPinFormat());
    Host.SetPins(pins);
}

void Session::Run(const Action& action)
{
    const std::vector<uint8_t>& op = action.Operands;
    fuzzsupport::Say("action %d", int(action.What));
    switch (action.What) {
    case Kind::SetByte:
        Set(ParameterId(op[0]), &op[1], 1);
        break;
    case Kind::SetInt:
        Set(ParameterId(op[0]), &op[1], 4);
        break;
    case Kind::SetDouble:
        Set(ParameterId(op[0]), &op[1], 8);
        break;
    case Kind::SetText: {
        const std::string text = fuzzsupport::TextFrom(op[1], op[2]);
        fuzzsupport::Say("SetText %d \"%s\"", (op[0] & 1) ? 8 : 0, text.c_str());
        Host.SetText((op[0] & 1) ? 8 : 0, text);
        break;
    }
    case Kind::SetRawText: {
        const size_t length = op[1] % 17;
        Host.SetText((op[0] & 1) ? 8 : 0, std::string(reinterpret_cast<const char*>(&op[2]), length).c_str());
        break;
    }
    case Kind::SetPinFormat:
        Host.SetPinFormatParam(fuzzsupport::PinFormatFrom(op[0], U16At(op, 1)));
        break;
    case Kind::Get:
        Get(ParameterId(op[0]));
        break;
    case Kind::PinFormatChanged: {
        PinFormat format = fuzzsupport::PinFormatFrom(op[0], U16At(op, 1));
        Host.PinFormatChanged(&format);
        break;
    }
    case Kind::HostSetPin:
        if (Host.PinCount() > 1)
            Host.SetPinFormatByHost(int32_t(op[0] % uint32_t(Host.PinCount() - 1)),
                                    fuzzsupport::PinFormatFrom(op[1], U16At(op, 2)));
        break;
    case Kind::HostSetChannels:
        for (int32_t pin = 0; pin + 1 < Host.PinCount(); ++pin)
            Host.SetPinFormatByHost(pin, fuzzsupport::PinFormatFrom(op[0], U16At(op, 1)));
        break;
    case Kind::HostRewire:
        HostSetPins(op[0] % 10, fuzzsupport::PinFormatFrom(op[1], U16At(op, 2)));
        break;
    case Kind::HostBlockLength:
        Host.SetBlockLength(int32_t(U16At(op, 0) % 4096) + 1);
        Host.RefreshPinFormats();
        break;
    case Kind::HostSampleFormat:
        Host.SetSampleFormat(kSampleFormats[op[0] % 3]);
        break;
    case Kind::Click:
        Effect.User().Click(kButtons[op[0] % (sizeof kButtons / sizeof kButtons[0])]);
        break;
    case Kind::Choose:
        Effect.User().ChooseItem(kLists[op[0] % (sizeof kLists / sizeof kLists[0])], int(int8_t(op[1])));
        break;
    case Kind::TypeLength: {
        const char* text = kLengthTexts[(op[1] >> 1) % kLengthTextCount];
        fuzzsupport::Say("typing \"%s\"", text);
        if (op[0] & 1)
            Effect.User().TypeAndEnter(IDC_LENGTH, text);
        else
            Effect.User().TypeAndLeave(IDC_LENGTH, text);
        break;
    }
    case Kind::FieldFocus:
        if (op[0] & 1)
            Effect.User().PressEnterIn(IDC_LENGTH);
        else
            Effect.User().FocusAndLeave(IDC_LENGTH);
        break;
    case Kind::PressBar:
        Effect.User().PressMouse(IDC_POSITION_BAR, int(int16_t(U16At(op, 0))));
        break;
    case Kind::Window:
        switch (op[0] % 4) {
        case 0: Effect.User().CloseBox(); break;
        case 1: platform::ShowWindow(Host.DialogWindow(), true); break;
        case 2: Effect.User().Enter(); break;
        default: Effect.User().Escape(); break;
        }
        break;
    case Kind::LoadFile: {
        const uint8_t form = uint8_t(op[0] % (kCancelForm + 1));
        if (form == kCancelForm) {
            platform::headless::SetOpenFileScript(platform::headless::CancelDialog());
        } else {
            const std::string path = fuzzsupport::TextFrom(form, op[1]);
            fuzzsupport::Say("choosing \"%s\"", path.c_str());
            platform::headless::SetOpenFileScript(platform::headless::ChooseFile(path));
        }
        Effect.User().Click(IDC_LOAD_FILE);
        platform::headless::SetOpenFileScript(nullptr);
        break;
    }
    case Kind::Start:
        Host.Start();
        break;
    case Kind::Stop:
        Host.Stop();
        break;
    case Kind::Process: {
        const int blocks = std::min(int(op[0] % 16) + 1, BlocksLeft);
        BlocksLeft -= blocks;
        Effect.RunBlocks(blocks);
        break;
    }
    case Kind::SaveAndRestore: {
        Host.ClearSavedChunks();
        Host.SaveSettings();
        Host.SetLoadChunks(Host.SavedChunks());
        Host.LoadSettings();
        break;
    }
    case Kind::RestoreNamed: {
        const std::string path = fuzzsupport::TextFrom(op[0], op[1]);
        fuzzsupport::Say("restoring \"%s\", type item %d, channel item %d", path.c_str(), int(op[2]), int(op[3]));
        Host.SetLoadChunks(settings::ChunksFor(path, op[5], op[2], op[3], op[4]).AsHostHolds());
        Host.LoadSettings();
        break;
    }
    case Kind::Notify:
        Host.Notify(op[0], op[1]);
        break;
    case Kind::Describe: {
        char name[64] = {};
        Host.GetPinName(int32_t(int8_t(op[0])), op[1], name);
        PinFormat record{};
        Host.GetPinFormat(int32_t(int8_t(op[0])), op[1] & 1, &record);
        break;
    }
    case Kind::Count:
        break;
    }
    fuzzsupport::SayPins(Host);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Plan plan = Read(data, size);
    Session session(plan);
    for (const Action& action : plan.Actions)
        session.Run(action);
    session.End();
    return 0;
}
