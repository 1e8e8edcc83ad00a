/*
 * Drives one hosted instance in the ways several checks share. Each step is named through
 * check.Step before the calls it covers, so a call that hangs can be told by the step last named.
 * ShortLife offers the file between registration and Start, because OfferFile finds its parameters
 * in the registered list. EndlessBlocks shares two atomics with the run it begins: after each
 * block the callback stores the block's number and reads the stop flag.
 */
#include "Hosting.h"

#include <cctype>

namespace refhost::validate {

PinFormat MakePin(uint32_t flags, int32_t length)
{
    PinFormat pin{};
    pin.Flags = flags;
    pin.Length = pin.Count = length;
    return pin;
}

std::vector<uint32_t> ChannelPinFlags()
{
    std::vector<uint32_t> flags = {PIN_PLAY_BUFFER};
    for (uint32_t kind : {PIN_VECTOR, PIN_SCALAR})
        for (uint32_t type : {PIN_FLOAT64, PIN_FLOAT32, PIN_INT32, PIN_INT16, PIN_INT8})
            flags.push_back(kind | type);
    return flags;
}

bool IsFileParameter(const ParamCopy& param)
{
    std::string name;
    for (char c : param.Name)
        name += char(std::tolower(static_cast<unsigned char>(c)));
    // A size above 1 leaves room for a character and its terminator; OfferFile counts on it when
    // it takes one off the size.
    return param.ValueType == PARAM_TEXT && param.Enabled && param.ValueSize > 1 && name.find("file") != std::string::npos;
}

std::vector<ParamCopy> Registered(const Instance& host)
{
    return host.Parameters();
}

bool OfferFile(CheckContext& check, Instance& host, const std::string& path)
{
    bool any = false;
    for (const ParamCopy& param : Registered(host)) {
        if (!IsFileParameter(param))
            continue;
        any = true;
        check.Step("SetParameter " + std::to_string(param.Id) + " (\"" + param.Name + "\") = \"" + path + "\"");
        std::vector<char> text(size_t(param.ValueSize), 0);
        // copy writes no terminator, so the buffer starts zeroed and its last byte stays
        // untouched: with ValueSize 8, a path of 20 characters is cut to 7 and a zero.
        path.copy(text.data(), std::min(path.size(), text.size() - 1));
        host.SetParameter(param.Id, text.data());
    }
    return any;
}

void RewirePins(CheckContext& check, Instance& host, const PinFormat& format)
{
    check.Step("the host gives the channel pins " + PinFormatName(format.Flags) + " of " +
               std::to_string(format.Count) + " and calls PinFormatChanged");
    for (int32_t pin = 0; pin + 1 < host.PinCount(); ++pin)
        host.SetPinFormatByHost(pin, format);
    PinFormat offered = format;
    host.PinFormatChanged(&offered);
}

EndlessBlocks::EndlessBlocks(Instance& host, ProcessOptions options) : Host(host)
{
    auto after = options.AfterBlock;
    // Holds this, so the object must stay where it is until the run is over. The caller's own
    // callback is asked first, and its false ends the run whatever Stopping says.
    options.AfterBlock = [this, after](int block) {
        Blocks = block;
        if (after && !after(block))
            return false;
        return !Stopping.load();
    };
    Host.BeginProcessing(1 << 30, options);
}

EndlessBlocks::~EndlessBlocks()
{
    // The callback uses this object's members, so the run must end before they go. Finish sets the
    // flag, so that a finished run is not waited for again.
    if (!Finished) {
        Stopping = true;
        Host.WaitProcessing();
    }
}

ProcessReport EndlessBlocks::Finish(CheckContext& check)
{
    check.Step("the end of a run of blocks");
    Stopping = true;
    Finished = true;
    return Host.WaitProcessing();
}

std::unique_ptr<ModalAnswers> AnswerModals(CheckContext& check, Instance& host)
{
    std::vector<std::string> files = check.Samples().Playable();
#if defined(_WIN32)
    files.clear();
#endif
    return std::make_unique<ModalAnswers>(host.DialogWindow(), SeededFileAnswers(std::move(files), check.Dice()()));
}

void ShortLife(CheckContext& check, Module& module, const std::string& context, bool withFile)
{
    auto host = check.NewInstance(module, {}, context);
    if (!host)
        return;
    check.Step("RegisterParameters (" + context + ")");
    host->RegisterParameters();
    if (withFile)
        OfferFile(check, *host, check.Samples().Stereo);
    check.Step("Start and two blocks (" + context + ")");
    host->Start();
    const ProcessReport blocks = host->ProcessBlocks(2);
    check.Step("Stop (" + context + ")");
    host->Stop();
    if (!blocks.AllReturnedOne)
        check.Fail("Process did not answer 1 (" + context + ")");
    check.TakeViolations(*host, "(" + context + ")");
    check.Unload(host, "(" + context + ")");
}

} // namespace refhost::validate
