/*
 * Takes a play request from file name to a configured plug-in instance, and collects what the
 * plug-in answered. ResolveType settles the file type first, since SetUpPlugIn refuses to run
 * without one; HostPlugIn then loads the module and creates the instance, and SetUpPlugIn sends
 * the parameters, reads the results back into a PlugInView and compares them with the request.
 * Steps that fail leave a reason for the caller to print. ReportViolations comes last and merges
 * broken interface rules into the exit status.
 */
#include "PlaySetup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Console.h"
#include "platform/Path.h"
#include "platform/Window.h"
#include "resource.h"
#include "stream/FileType.h"

namespace refhost::cli {

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The type whose accepted extensions hold `extension` in other letters ("CAPS.WAV"); -1 for none.
int32_t TypeOfExtensionInOtherLetters(const std::string& extension)
{
    for (int32_t type = 0; type < kFileTypeCount; ++type)
        for (const char* accepted : kFileTypes[type].Accepted)
            if (accepted && Lower(accepted) == Lower(extension))
                return type;
    return -1;
}

std::string AcceptedList(int32_t type)
{
    std::string list;
    // Unused entries of the table are null and are skipped; two accepted extensions are joined as
    // "A or B".
    for (const char* accepted : kFileTypes[type].Accepted)
        if (accepted)
            list += (list.empty() ? "" : " or ") + std::string(accepted);
    return list;
}

// The plug-in's own probe, as it shows it in its dialog's status list: "NumChannel : %d",
// "StartData  : %d" and, for a file its stream will not play, "Refused : %s". UI thread (the list
// belongs to the dialog).
void ReadProbeLines(Instance& host, PlugInView& view)
{
    const platform::WindowHandle dialog = static_cast<platform::WindowHandle>(host.DialogWindow());
    // Without a dialog the view keeps its defaults, so HeaderChannels stays -1 and SetUpPlugIn
    // refuses the file as not probed.
    if (!dialog)
        return;
    // Sent from the dialog's own thread; read as any host reads a list, without taking it over.
    const platform::WindowHandle list = platform::GetDlgItem(dialog, IDC_STATUS_LIST);
    const int lines = list ? int(platform::SendMessage(list, platform::msg::LbGetCount)) : 0;
    // At most the first 64 lines are read, and if a label occurs twice the later line wins.
    for (int i = 0; i < lines && i < 64; ++i) {
        char line[512] = {};
        // A list line longer than the buffer is none of the probe's lines: skip it unread.
        if (platform::SendMessage(list, platform::msg::LbGetTextLen, platform::WParam(i)) >= platform::LResult(sizeof line))
            continue;
        platform::SendMessage(list, platform::msg::LbGetText, platform::WParam(i), platform::LParam(line));
        long value = 0;
        char tail = 0;
        // The trailing %c makes the match strict: "NumChannel : 2" converts one item and is taken,
        // "NumChannel : 2x" converts two and is not.
        if (std::sscanf(line, "NumChannel : %ld%c", &value, &tail) == 1)
            view.HeaderChannels = int32_t(value);
        else if (std::sscanf(line, "StartData  : %ld%c", &value, &tail) == 1)
            view.DataStart = value;
        else if (std::strncmp(line, "Refused : ", 10) == 0)
            view.Refused = line + 10;
    }
}

} // namespace

int32_t FileTypeOfName(const std::string& name)
{
    for (int32_t type = 0; type < kFileTypeCount; ++type)
        if (name == kFileTypes[type].Extension)
            return type;
    return -1;
}

uint32_t PinFlagsOfName(const std::string& name)
{
    if (name == "playbuffer")
        return PIN_PLAY_BUFFER;
    const size_t dash = name.find('-');
    if (dash == std::string::npos)
        return 0;
    const std::string kind = name.substr(0, dash);
    const std::string type = name.substr(dash + 1);
    const uint32_t kindBit = kind == "vector" ? PIN_VECTOR : kind == "scalar" ? PIN_SCALAR : 0;
    const uint32_t typeBit = type == "i8"  ? PIN_INT8
                           : type == "i16" ? PIN_INT16
                           : type == "i32" ? PIN_INT32
                           : type == "f32" ? PIN_FLOAT32
                           : type == "f64" ? PIN_FLOAT64
                           : 0;
    return kindBit && typeBit ? kindBit | typeBit : 0;
}

// Names come out in the fixed order of the calls below, joined by "|". Bits that have no name here
// are left out.
std::string PinFlagsText(uint32_t flags)
{
    std::string text;
    auto add = [&](uint32_t bit, const char* name) {
        if (flags & bit)
            text += text.empty() ? name : std::string("|") + name;
    };
    add(PIN_VECTOR, "Vector");
    add(PIN_PLAY_BUFFER, "Play Buffer");
    add(PIN_SCALAR, "Scalar");
    add(PIN_INT8, "Integer 8bit");
    add(PIN_INT16, "Integer 16bit");
    add(PIN_INT32, "Integer 32bit");
    add(PIN_FLOAT32, "Float 32bit");
    add(PIN_FLOAT64, "Double 64bit");
    return text.empty() ? "none" : text;
}

int ResolveType(PlaySetup& setup, std::string& reason)
{
    const std::string extension = platform::PathExtension(setup.Input.c_str());
    if (setup.Type < 0) {
        // The first type that accepts the extension wins, and the result is written into setup,
        // where the later steps read it.
        for (int32_t type = 0; type < kFileTypeCount && setup.Type < 0; ++type)
            if (FileTypeAcceptsExtension(type, extension.c_str()))
                setup.Type = type;
    }
    if (setup.Type >= 0) {
        if (setup.Type == Wave16 && setup.ChannelsGiven) {
            // Checked once the type is settled, so it holds for a WAV type given by the user and
            // for one found by extension.
            reason = "--channels is for raw files; a WAV file's header gives its channel count";
            return kUsage;
        }
        // The plug-in adds the type's extension to a name without one; any other extension must be
        // one the type opens.
        if (extension.empty() || FileTypeAcceptsExtension(setup.Type, extension.c_str()))
            return kDone;
        const FileTypeInfo& info = kFileTypes[setup.Type];
        reason = "the plug-in opens " + std::string(info.Name) + " files only by the extension " + AcceptedList(setup.Type) +
                 ", compared case by case, and '" + setup.Input + "' ends in '" + extension + "': rename or link it";
        return kFailed;
    }
    // No type accepted the extension exactly; a match that ignores case only serves to give a more
    // helpful reason, and the type stays unset.
    const int32_t other = TypeOfExtensionInOtherLetters(extension);
    if (other >= 0)
        reason = "the plug-in's extensions are case-sensitive: '" + extension + "' is not '" + AcceptedList(other) +
                 "'; rename or link '" + setup.Input + "' to end in " + kFileTypes[other].DefaultExtension;
    else if (extension.empty())
        reason = "'" + setup.Input + "' has no extension to tell its type by; give --type (-t)";
    else
        reason = "the plug-in knows no type by the extension '" + extension + "' of '" + setup.Input + "'; give --type (-t)";
    return kUsage;
}

Settings HostSettingsFor(const PlaySetup& setup, int32_t blockLength)
{
    Settings settings;
    settings.BlockLength = blockLength;
    // Any width other than 32 counts as 16.
    settings.SampleFormat = setup.DeviceBits == 32 ? HOST_SAMPLES_32BIT : HOST_SAMPLES_16BIT;
    settings.TraceProcessCallbacks = false;
    return settings;
}

bool HostPlugIn(const std::string& modulePath, const PlaySetup& setup, int32_t blockLength, HostedPlugIn& hosted,
                std::string& reason)
{
    // The instance is created from the loaded module, so the module must come first. If the second
    // step fails, hosted still owns the library and releases it when it is destroyed.
    hosted.Library = Module::Load(modulePath.empty() ? Module::DefaultPath() : modulePath, &reason);
    if (!hosted.Library)
        return false;
    hosted.Host = Instance::Create(*hosted.Library, HostSettingsFor(setup, blockLength), &reason);
    if (!hosted.Host)
        return false;
    hosted.Host->RegisterParameters();
    return true;
}

int ReportViolations(const Instance& host, const Console& console, int status)
{
    const auto violations = host.Violations();
    for (const std::string& violation : violations)
        console.Warn("the module broke a rule of the host interface: " + violation, {{"rule", violation}});
    // An earlier failure keeps its own status: only a kDone with at least one violation turns into
    // kContractBroken.
    return violations.empty() || status != kDone ? status : kContractBroken;
}

bool SetUpPlugIn(Instance& host, const PlaySetup& setup, int32_t blockLength, PlugInView& view, std::string& reason)
{
    const FileTypeInfo* info = FileTypeOf(setup.Type);
    if (!info) {
        reason = "no file type chosen";
        return false;
    }
    host.SetInt(6, setup.Type);
    // The parameter counts from zero: 1 channel is sent as 0 and 8 channels as 7. Other types get
    // their count from the file, so nothing is sent.
    if (info->Raw)
        host.SetInt(7, setup.Channels - 1);
    host.SetByte(1, setup.Loop ? 1 : 0);
    // Three cases: on, off, or untouched when neither was asked for. If both are set, Adjust wins.
    if (setup.Adjust)
        host.SetByte(64, 1);
    else if (setup.NoAdjust)
        host.SetByte(64, 0);
    // The name goes in after type, channel count, Loop and Adjust, so those are already set when
    // the plug-in receives it; the answers below are read only after that.
    host.SetText(0, setup.Input);

    view.Status = host.GetText(10);
    view.FileName = host.GetText(0);
    // One pin is not a channel pin: 3 pins mean 2 channels.
    view.Channels = host.PinCount() - 1;
    ReadProbeLines(host, view);
    if (view.Status != "FILE OPENED") {
        const std::string extension = platform::PathExtension(setup.Input.c_str());
        if (extension.empty())
            reason = "the plug-in adds " + std::string(info->DefaultExtension) + " to a name without an extension, and '" +
                     setup.Input + info->DefaultExtension + "' does not open (status \"" + view.Status + "\")";
        else
            reason = "the plug-in cannot open '" + setup.Input + "' (status \"" + view.Status + "\")";
        return false;
    }
    // Still -1 when no probe line was found, even though the status says the file opened.
    if (view.HeaderChannels < 0) {
        reason = "the plug-in's probe did not take '" + setup.Input + "' as a" +
                 (info->Raw ? " raw " + std::string(info->Name) + " file" : " WAV file (RIFF/WAVE with \"fmt \" and \"data\" chunks)");
        return false;
    }
    if (view.HeaderChannels > kMaxChannels) {
        reason = "the plug-in plays at most " + std::to_string(kMaxChannels) + " channels, and '" + setup.Input +
                 "' has " + std::to_string(view.HeaderChannels);
        return false;
    }
    // The second test catches a file with 0 channels, where both counts agree but there is nothing
    // to play.
    if (view.Channels != view.HeaderChannels || view.Channels < 1) {
        reason = "the plug-in made " + std::to_string(view.Channels) + " channel pins for the " +
                 std::to_string(view.HeaderChannels) + " channels its probe found";
        return false;
    }

    PinFormat wanted{};
    wanted.Flags = setup.PinFlags;
    // A scalar pin holds one element, so such a block is one frame long whatever blockLength says;
    // Render takes its frames per block from this count.
    wanted.Length = wanted.Count = (setup.PinFlags & PIN_SCALAR) ? 1 : blockLength;
    host.SetPinFormatParam(wanted);
    view.Pins = host.PinRecord(0);
    // The view describes the format only. Render asks the host for the buffer addresses anew in
    // each block.
    view.Pins.Buffer = nullptr;
    // The format is a request, so it is read back: playing on with another type or count would
    // misread the pin buffers.
    if (view.Pins.Flags != wanted.Flags || view.Pins.Count != wanted.Count) {
        reason = "the plug-in did not take the pin format " + PinFlagsText(wanted.Flags) + " of " +
                 std::to_string(wanted.Count) + " elements";
        return false;
    }
    return true;
}

} // namespace refhost::cli
