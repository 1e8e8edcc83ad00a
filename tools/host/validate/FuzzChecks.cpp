// Concurrency with blocks running: a host thread writing and reading the parameters registration
// names (and ids it does not name) with seeded values, and the user at the dialog on the UI
// thread, acting on every control it has.

#include <cstring>
#include <iterator>

#include "Checks.h"
#include "DialogDriver.h"
#include "Hosting.h"
#include "Values.h"

namespace refhost::validate {

namespace {

constexpr uint8_t kUnwritten = 0xA5;
constexpr size_t kGuard = 32;

// What a user types into a field: numbers of every size, and what a field must refuse.
const char* const kTexts[] = {"1", "2", "7", "16", "64", "256", "1000", "4096", "65536", "0", "-5", "999999999", "abc", ""};

std::string Which(const ParamCopy& param) { return std::to_string(param.Id) + " (\"" + param.Name + "\")"; }

// A playing instance: registered, the stereo file where registration takes one, started.
std::unique_ptr<Instance> Started(CheckContext& check, Module& module, int32_t sampleFormat = HOST_SAMPLES_16BIT)
{
    Settings settings;
    settings.BlockLength = 128;
    settings.SampleFormat = sampleFormat;
    // Blocks run without end here: a trace of their every question would outgrow a 32-bit
    // process once blocks come from memory. What Process may not call is checked all the same.
    settings.TraceProcessCallbacks = false;
    auto host = check.NewInstance(module, settings);
    if (!host)
        return nullptr;
    check.Step("RegisterParameters");
    host->RegisterParameters();
    OfferFile(check, *host, check.Samples().Stereo);
    check.Step("Start");
    host->Start();
    return host;
}

// A read into a buffer of the value's own size with guard bytes behind it.
void GuardedRead(CheckContext& check, Instance& host, const ParamCopy& param)
{
    const size_t size = ReadSize(param);
    std::vector<uint8_t> buffer(size + kGuard, kUnwritten);
    check.Step("GetParameter " + Which(param) + " on a host thread while blocks run");
    host.GetParameter(param.Id, buffer.data());
    for (size_t i = size; i < buffer.size(); ++i)
        if (buffer[i] != kUnwritten) {
            check.Fail("GetParameter " + Which(param) + " wrote past its " + std::to_string(size) + "-byte value");
            return;
        }
}

void Fuzz(CheckContext& check, Instance& host, const std::vector<ParamCopy>& params, int operations)
{
    Random& dice = check.Dice();
    const std::vector<int32_t> unnamed = UnregisteredIds(params);
    for (int i = 0; i < operations; ++i) {
        const int roll = int(dice() % 100);
        if (roll < 8 && !unnamed.empty()) {
            const int32_t id = unnamed[size_t(dice() % unnamed.size())];
            std::vector<uint8_t> zero(1024, 0);
            check.Step("SetParameter " + std::to_string(id) + ", which registration does not name, = zero bytes");
            host.SetParameter(id, zero.data());
            check.Step("GetParameter " + std::to_string(id) + ", which registration does not name");
            host.GetParameter(id, zero.data());
            continue;
        }
        if (params.empty())
            continue;
        const ParamCopy& param = params[size_t(dice() % params.size())];
        if (roll < 35) {
            GuardedRead(check, host, param);
            continue;
        }
        ParameterValue value = SomeValue(param, check.Samples(), dice);
        check.Step("SetParameter " + Which(param) + " = " + value.Shown + " on a host thread while blocks run");
        host.SetParameter(param.Id, value.Bytes.data());
    }
}

// An x in the client area of `control`, drawn from the dice.
int SomeX(const DialogControl& control, Random& dice)
{
    const platform::Rect area = platform::GetClientRect(control.Window);
    const int width = area.Right - area.Left;
    return width > 0 ? int(dice() % uint64_t(width)) : width / 2;
}

// One thing a user does to `control` (a click, a choice, a text and Enter or a move away, a press
// of the mouse), or to the dialog itself when `control` is null (its close box, after which the
// host shows it again; Enter; Escape), then the messages it posted. Says what it did; "" when the
// control could not be used (hidden or disabled), as a user could not. UI thread.
std::string Act(DialogDriver& user, const DialogControl* control, Random& dice)
{
    platform::WindowHandle dialog = user.Window();
    std::string done;
    if (!control) {
        switch (dice() % 3) {
        case 0:
            user.CloseBox();
            platform::ShowWindow(dialog, true);
            done = "the dialog's close box, and the host shows it again";
            break;
        case 1:
            user.Enter();
            done = "Enter on the dialog";
            break;
        default:
            user.Escape();
            done = "Escape on the dialog";
            break;
        }
        DialogDriver::Pump();
        if (!platform::IsWindowVisible(dialog))
            platform::ShowWindow(dialog, true);
        return done;
    }
    if (!user.Usable(*control))
        return "";
    const std::string what = Describe(*control);
    switch (control->Type) {
    case DialogControl::Kind::Button:
        user.Click(control->Id);
        done = "a click on " + what;
        break;
    case DialogControl::Kind::ComboBox:
    case DialogControl::Kind::ListBox: {
        const bool combo = control->Type == DialogControl::Kind::ComboBox;
        const int items = int(platform::SendMessage(control->Window, combo ? platform::msg::CbGetCount : platform::msg::LbGetCount));
        if (items <= 0)
            return "";
        const int item = int(dice() % uint64_t(items));
        user.ChooseItem(*control, item);
        done = "item " + std::to_string(item) + " chosen in " + what;
        break;
    }
    case DialogControl::Kind::Edit: {
        const char* text = kTexts[dice() % std::size(kTexts)];
        if (dice() % 2) {
            user.TypeAndEnter(control->Id, text);
            done = "\"" + std::string(text) + "\" and Enter in " + what;
        } else {
            user.TypeAndLeave(control->Id, text);
            done = "\"" + std::string(text) + "\" in " + what + ", and the focus away";
        }
        break;
    }
    default: {
        const int down = SomeX(*control, dice);
        const int up = SomeX(*control, dice);
        user.PressMouse(control->Id, down, up);
        done = "a press of the mouse on " + what;
        break;
    }
    }
    DialogDriver::Pump();
    if (!platform::IsWindowVisible(dialog))
        platform::ShowWindow(dialog, true);
    return done;
}

} // namespace

void CheckParameterFuzz(CheckContext& check)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    auto host = Started(check, *module);
    if (!host)
        return;
    const std::vector<ParamCopy> params = Registered(*host);
    if (params.empty())
        check.Step("no parameters registered: only ids registration does not name are written");
    const int rounds = check.Scaled(2, 10);
    const int perRound = check.Scaled(40, 80);
    for (int round = 1; round <= rounds; ++round) {
        EndlessBlocks blocks(*host);
        // Each write is a step the watchdog gives the operation timeout; the whole round may
        // take a few of them.
        const auto patience = 3 * check.OperationTimeout();
        const bool returned = host->RunOnHostThread([&] { Fuzz(check, *host, params, perRound); }, patience);
        if (!returned)
            check.Abandon("a host thread's writes and reads of parameters did not return within " +
                          std::to_string(patience.count()) + " ms while blocks ran (a deadlock)");
        const ProcessReport run = blocks.Finish(check);
        if (!run.AllReturnedOne)
            check.Fail("Process did not answer 1 while a host thread wrote parameters");
        check.TakeViolations(*host, "[parameters written and read on a host thread while blocks ran, round " +
                                        std::to_string(round) + "]");
    }
    check.Step("Stop");
    host->Stop();
    check.TakeViolations(*host, "[Stop after the parameter fuzz]");
    check.Unload(host);
}

void CheckDialogFuzz(CheckContext& check)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    // A 32-bit device, so that more of a dialog's choices are open (integer samples of another
    // width than the device's can be adjusted).
    auto host = Started(check, *module, HOST_SAMPLES_32BIT);
    if (!host)
        return;
    platform::WindowHandle dialog = host->DialogWindow();
    if (!dialog || !platform::IsWindow(dialog)) {
        check.Skip("the module has no dialog window");
        host->Stop();
        check.Unload(host);
        return;
    }
    check.Step("showing the dialog and finding its controls");
    platform::ShowWindow(dialog, true);
    const std::vector<DialogControl> controls = FindControls(dialog);
    DialogDriver user(dialog);
    const auto answers = AnswerModals(check, *host);

    const int actions = check.Scaled(40, 400);
    EndlessBlocks blocks(*host);
    Random& dice = check.Dice();
    for (int i = 0; i < actions; ++i) {
        // Now and then the dialog itself (its close box, Enter, Escape); mostly one of the
        // controls a user can use at this moment.
        std::vector<const DialogControl*> usable;
        for (const DialogControl& control : controls)
            if (user.Usable(control))
                usable.push_back(&control);
        const DialogControl* control = usable.empty() || dice() % 12 == 0 ? nullptr : usable[size_t(dice() % usable.size())];
        check.Step(control ? "the user at " + Describe(*control) + " while blocks run" : "the user at the dialog while blocks run");
        const std::string done = Act(user, control, dice);
        if (!done.empty())
            check.Step(done + ": its messages");
        DialogDriver::Pump();
    }
    const ProcessReport run = blocks.Finish(check);
    if (!run.AllReturnedOne)
        check.Fail("Process did not answer 1 while the user acted at the dialog");
    check.TakeViolations(*host, "[the user at the dialog while blocks ran]");
    check.Step("Stop");
    host->Stop();
    check.TakeViolations(*host, "[Stop after the user at the dialog]");
    check.Unload(host);
}

} // namespace refhost::validate
