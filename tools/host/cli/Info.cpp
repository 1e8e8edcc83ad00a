// Both descriptions come from the plug-in itself: the module's exports, registration and pins, or
// what it made of a file set through its parameters (status, pins, its probe's channel count and data
// start, its refusal, Adjust). Whether the file plays is the one verdict (FileVerdict.h), which also
// gives what the plug-in does not report: the rate, the sample width and the data's length.

#include "Info.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "FileVerdict.h"
#include "params/ParamRecords.h"
#include "platform/Path.h"
#include "stream/FileType.h"

namespace refhost::cli {

namespace {

// Describes either the module or sample files, as text or as JSON, and turns the outcome into an
// exit status. Info chooses the path: without files DescribeModule hosts the plug-in with a
// default setup and lists what it exposes, otherwise DescribeFile runs once for each file.
// DescribeFile gathers the verdict, the plug-in's view and the values derived from them in a
// FileReport, which JsonReport and TextReport only format. Once the plug-in is hosted, both paths
// leave through Finish, so everything read from the instance has to be read before that call.
std::string ValueTypeText(int32_t type)
{
    switch (type) {
    case PARAM_INT32:      return "int32";
    case PARAM_TEXT:       return "text";
    case PARAM_SWITCH:     return "switch";
    case PARAM_PIN_FORMAT: return "pin format";
    default:               return "type " + std::to_string(type);
    }
}

// Unloads first, so that the report on broken rules is made after the plug-in's life has ended.
// The status passed in is the outcome so far; the value of ReportViolations is what the caller
// must return.
int Finish(Instance& host, const Console& console, int status)
{
    if (host.Loaded())
        host.Unload();
    return ReportViolations(host, console, status);
}

int DescribeModule(const InfoOptions& options, const Console& console)
{
    std::string reason;
    HostedPlugIn hosted;
    // The default PlaySetup names no input, so what is described is the plug-in before any file is
    // set.
    if (!HostPlugIn(options.ModulePath, PlaySetup{}, options.BlockLength, hosted, reason))
        return console.Fail(reason);
    Module* const module = hosted.Library.get();
    Instance* const host = hosted.Host.get();
    // One byte longer than the name field and zeroed, so a terminator remains even when the module
    // fills the whole field; strnlen below stops at the field's size for the same reason.
    char name[kEffectNameSize + 1] = {};
    int32_t value = 0;
    EffectInfo info{};
    module->GetInfoEffect(name, &value, &info);

    std::ostream& out = console.Results();
    const std::string moduleName(name, strnlen(name, kEffectNameSize));
    if (console.Json) {
        std::vector<JsonValue> pins, params;
        for (int32_t pin = 0; pin < host->PinCount(); ++pin) {
            const PinFormat format = host->PinRecord(pin);
            // Raw is needed for finished JSON: the plain string constructor would write the nested
            // object as a quoted text.
            pins.push_back(JsonValue::Raw(JsonObject({{"pin", pin}, {"name", host->PinName(pin)},
                                                      {"flags", PinFlagsText(format.Flags)}, {"length", format.Length},
                                                      {"count", format.Count}})));
        }
        for (const ParamCopy& param : host->Parameters()) {
            std::vector<JsonField> fields{{"id", param.Id}, {"name", param.Name}, {"type", ValueTypeText(param.ValueType)},
                                          {"size", param.ValueSize}, {"enabled", param.Enabled != 0}};
            // DetailKind says which of the detail members apply, so the keys for a range, a
            // switch's labels or a list appear only for their own kind, and a reader of the JSON
            // must expect them to be absent.
            if (param.DetailKind == PARAM_DETAIL_RANGE) {
                fields.push_back({"low", param.RangeLow});
                fields.push_back({"high", param.RangeHigh});
            }
            if (param.DetailKind == PARAM_DETAIL_CHOICES) {
                fields.push_back({"on", param.OnLabel});
                fields.push_back({"off", param.OffLabel});
            }
            if (param.DetailKind == PARAM_DETAIL_LIST) {
                std::vector<JsonValue> entries;
                // An entry's value is optional. One without a value is written as null here and as
                // a question mark in the text form, which keeps it distinct from a real 0.
                for (const ListEntryCopy& entry : param.Entries)
                    entries.push_back(JsonValue::Raw(JsonObject({{"text", entry.Text},
                        {"value", entry.Value ? JsonValue(*entry.Value) : JsonValue::Raw("null")}})));
                fields.push_back({"list", JsonValue::Array(entries)});
            }
            params.push_back(JsonValue::Raw(JsonObject(fields)));
        }
        out << JsonObject({{"module", module->Path()}, {"name", moduleName}, {"value", value},
                           {"inputs", info.InputCount}, {"outputs", info.OutputCount}, {"flag", info.InfoFlag},
                           {"effect_name", host->EffectName()}, {"pins", JsonValue::Array(pins)},
                           {"parameters", JsonValue::Array(params)}})
            << "\n";
        return Finish(*host, console, kDone);
    }
    out << "module: " << module->Path() << "\n";
    out << "name: " << moduleName << "\n";
    out << "value: " << value << "\n";
    out << "inputs: " << info.InputCount << ", outputs: " << info.OutputCount << ", flag: " << info.InfoFlag << "\n";
    out << "effect name: " << host->EffectName() << "\n";
    for (int32_t pin = 0; pin < host->PinCount(); ++pin) {
        const PinFormat format = host->PinRecord(pin);
        out << "pin " << pin << ": \"" << host->PinName(pin) << "\" " << PinFlagsText(format.Flags) << ", length "
            << format.Length << ", count " << format.Count << "\n";
    }
    for (const ParamCopy& param : host->Parameters()) {
        out << "parameter " << param.Id << ": \"" << param.Name << "\" " << ValueTypeText(param.ValueType) << " ("
            << param.ValueSize << " bytes), " << (param.Enabled ? "enabled" : "disabled");
        if (param.DetailKind == PARAM_DETAIL_RANGE)
            out << ", range " << param.RangeLow << " to " << param.RangeHigh;
        if (param.DetailKind == PARAM_DETAIL_CHOICES)
            out << ", \"" << param.OnLabel << "\" / \"" << param.OffLabel << "\"";
        if (param.DetailKind == PARAM_DETAIL_LIST) {
            out << ", list:";
            for (const ListEntryCopy& entry : param.Entries)
                out << " \"" << entry.Text << "\"=" << (entry.Value ? std::to_string(*entry.Value) : "?");
        }
        out << "\n";
    }
    return Finish(*host, console, kDone);
}

std::string Seconds(double seconds)
{
    // The longest duration, 2^64 frames at 1 Hz, needs 20 digits, the point, three decimals and
    // the unit, 26 characters in all, so it fits.
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

// One field, as soxi prints it.
std::string FieldText(InfoField field, const FileVerdict& v, uint32_t rate)
{
    char text[48];
    switch (field) {
    case InfoField::Channels: return std::to_string(v.Channels);
    case InfoField::Rate:     return std::to_string(rate);
    case InfoField::Frames:   return std::to_string(v.Frames);
    case InfoField::Bits:     return std::to_string(v.BitsPerSample);
    case InfoField::Seconds:
        // The rate must not be 0; DescribeFile ensures that by falling back to 44100. For example,
        // 22050 frames at 44100 Hz print as 0.500000.
        std::snprintf(text, sizeof text, "%.6f", double(v.Frames) / rate);
        return text;
    case InfoField::All:      break;
    }
    return "";
}

// The duration is the value after the switch, given as a full double and not rounded to six
// decimals as in FieldText. The 32-bit unsigned members are cast because JsonValue has no
// constructor for that type and the call would be ambiguous.
JsonValue FieldJson(InfoField field, const FileVerdict& v, uint32_t rate)
{
    switch (field) {
    case InfoField::Channels: return JsonValue(int64_t(v.Channels));
    case InfoField::Rate:     return JsonValue(int64_t(rate));
    case InfoField::Frames:   return JsonValue(v.Frames);
    case InfoField::Bits:     return JsonValue(int64_t(v.BitsPerSample));
    case InfoField::Seconds:
    case InfoField::All:      break;
    }
    return JsonValue(double(v.Frames) / rate);
}

// The keys are the same ones JsonReport uses in the full description, so a reader finds a value
// under one name in either form. Keep the two in step.
const char* FieldName(InfoField field)
{
    switch (field) {
    case InfoField::Channels: return "channels";
    case InfoField::Rate:     return "rate";
    case InfoField::Frames:   return "frames";
    case InfoField::Seconds:  return "seconds";
    case InfoField::Bits:     return "bits";
    case InfoField::All:      break;
    }
    return "";
}

// What the plug-in leaves out of a file it plays, or what is odd about the file, in its own rules.
std::vector<std::string> NotesOf(const FileVerdict& v, bool wav, uint64_t block)
{
    std::vector<std::string> notes;
    // Oddities of the header are noted whether or not the file plays. What playback would drop is
    // noted only past the Plays test, since nothing is dropped from a file that is refused.
    if (v.Truncated)
        notes.push_back("truncated: " + std::to_string(v.Frames) + " frames present of the " + std::to_string(v.ClaimedFrames) +
                        " its header claims");
    if (wav && v.Facts.Wav.SizeUnstated)
        notes.push_back("the header leaves the data's size open (a streamed header): the data runs to the end of the file");
    if (wav && v.Facts.Wav.PadMissing)
        notes.push_back("a chunk of odd size lacks its pad byte; the walk reads on without it");
    if (!v.Plays)
        return notes;
    if (v.LeftOverBytes)
        notes.push_back("dropped: the last " + std::to_string(v.LeftOverBytes) + " bytes make no whole frame");
    // Since the count is taken modulo the block length, block must not be 0. With 1000 frames and
    // blocks of 256, three blocks are full and 232 frames remain: a WAV file loses them without
    // loop, while a raw file gets a partial last block.
    if (wav && v.Frames % block)
        notes.push_back("dropped without loop: the last " + std::to_string(v.Frames % block) + " frames, a partial block at block length " +
                        std::to_string(block) + " (with loop the block goes on from the start)");
    if (!wav && v.Frames % block)
        notes.push_back("without loop the last block is partial: " + std::to_string(v.Frames % block) + " frames of the file at block length " +
                        std::to_string(block));
    return notes;
}

// What info says of one file: the verdict, the plug-in's view and what follows from them.
struct FileReport {
    PlaySetup Setup;
    // True when the type was chosen by option, not derived from the extension.
    bool TypeGiven = false;
    FileVerdict Verdict;
    PlugInView View;
    // The rate the duration is based on, which may be assumed; the header's own stays in
    // Verdict.Rate.
    uint32_t Rate = 0;
    double Seconds = 0.0;
    bool Adjust = false, AdjustAvailable = false;
    // In bytes from the start of the file; -1 when neither the plug-in nor the header gives it.
    int64_t DataStart = -1;
    std::vector<std::string> Notes;

    // Meaningful only once ResolveType has settled the type.
    bool Wav() const { return Setup.Type == Wave16; }
    const WavLayout& Layout() const { return Verdict.Facts.Wav; }
};

std::string JsonReport(const FileReport& r, InfoField field)
{
    const FileVerdict& v = r.Verdict;
    std::vector<JsonField> fields{{"file", r.Setup.Input}};
    // A single field comes with the file's name and whether it plays, so a script can tell the
    // value of a refused file from that of a good one.
    if (field != InfoField::All) {
        fields.push_back({FieldName(field), FieldJson(field, v, r.Rate)});
        fields.push_back({"plays", v.Plays});
        if (!v.Plays)
            fields.push_back({"rule", v.Rule});
        return JsonObject(fields);
    }
    fields.push_back({"path", v.Path});
    // The table is indexed directly, which relies on JudgeFile having found the type in it: a file
    // with an unknown type is never reached and gets no report.
    fields.push_back({"type", kFileTypes[r.Setup.Type].Name});
    fields.push_back({"type_from", r.TypeGiven ? "option" : "extension"});
    fields.push_back({"status", r.View.Status});
    fields.push_back({"plays", v.Plays});
    if (!v.Plays)
        fields.push_back({"rule", v.Rule});
    fields.push_back({"channels", v.Channels});
    fields.push_back({"data_start", r.DataStart});
    fields.push_back({"bytes", v.Facts.Bytes});
    fields.push_back({"frames", v.Frames});
    // Present only when it differs from what the header promises; without this key, the file is
    // not cut short.
    if (v.Truncated)
        fields.push_back({"frames_claimed", v.ClaimedFrames});
    fields.push_back({"rate", int64_t(r.Rate)});
    fields.push_back({"seconds", r.Seconds});
    if (r.Wav() && r.Layout().HasFormat) {
        fields.push_back({"container", r.Layout().Container});
        fields.push_back({"format_tag", int(v.FormatTag)});
    }
    fields.push_back({"bits", int64_t(v.BitsPerSample)});
    // Kept apart from the rule, because a verdict that was already unfavourable keeps its own
    // reason when the plug-in refuses too.
    if (!r.View.Refused.empty())
        fields.push_back({"plugin_refused", r.View.Refused});
    fields.push_back({"adjust", r.Adjust});
    fields.push_back({"adjust_available", r.AdjustAvailable});
    // The iterator pair converts each note from a string to a JsonValue, as the vector types do
    // not convert into one another.
    fields.push_back({"notes", JsonValue::Array(std::vector<JsonValue>(r.Notes.begin(), r.Notes.end()))});
    return JsonObject(fields);
}

void TextReport(const FileReport& r, bool rateGiven, std::ostream& out)
{
    const FileVerdict& v = r.Verdict;
    const PlugInView& view = r.View;
    const FileTypeInfo& type = kFileTypes[r.Setup.Type];
    const std::string typeHow =
        r.TypeGiven ? "given" : "by its extension " + std::string(platform::PathExtension(r.Setup.Input.c_str()));
    out << "file: " << r.Setup.Input << "\n";
    if (v.ExtensionAdded)
        out << "path: " << v.Path << " (the plug-in adds " << type.DefaultExtension << " to a name without an extension)\n";
    out << "type: " << type.Name << " (" << typeHow << ")\n";
    out << "plug-in status: " << view.Status << (v.Plays ? ", plays" : ", does not play") << "\n";
    if (!v.Plays)
        out << "does not play: " << v.Rule << "\n";
    if (!view.Refused.empty())
        out << "plug-in's status line: Refused : " << view.Refused << "\n";
    // A negative count means the plug-in's probe gave none. The verdict's own count is shown
    // instead, and each form names its source.
    if (view.HeaderChannels >= 0)
        out << "channels: " << view.HeaderChannels << " (the plug-in's probe)\n";
    else
        out << "channels: " << v.Channels << (r.Wav() ? " (the file's header)" : " (given)") << "\n";
    // The source is named by the same order in which DescribeFile chose the value: the probe
    // first, then the header, and no source when it is unknown.
    out << "data start: " << (r.DataStart >= 0 ? std::to_string(r.DataStart) + " bytes" : "unknown")
        << (view.DataStart >= 0 ? " (the plug-in's probe)" : r.DataStart >= 0 ? " (the file's header)" : "") << "\n";
    // The hex setting stays on the stream until it is reset, so without std::dec the bit width and
    // all later numbers would be printed in hexadecimal.
    if (r.Wav() && r.Layout().HasFormat)
        out << "header: " << r.Layout().Container << ", format tag 0x" << std::hex << v.FormatTag << std::dec << ", "
            << v.BitsPerSample << " bits, " << v.Rate << " Hz, data chunk of " << r.Layout().DataSize << " bytes\n";
    out << "frames: " << v.Frames << "\n";
    // The remark appears only when neither the option nor a WAV header supplied a rate, that is
    // when the duration rests on 44100.
    out << "duration: " << Seconds(r.Seconds) << " at " << r.Rate << " Hz"
        << (rateGiven || (r.Wav() && v.Rate) ? "" : " (assumed; give --rate)") << "\n";
    out << "adjust bits: " << (r.Adjust ? "on" : "off") << (r.AdjustAvailable ? "" : " (not available for these pins and this file)")
        << "\n";
    for (const std::string& note : r.Notes)
        out << note << "\n";
}

// Settles the type, judges the file, hosts the plug-in, lets it confirm the verdict and only then
// reports. A failure before hosting returns directly; afterwards the exit must go through Finish.
int DescribeFile(const InfoOptions& options, const std::string& file, const Console& console)
{
    FileReport r;
    r.Setup = options.Setup;
    r.Setup.Input = file;
    // Among several files, --channels is for the raw ones.
    if (options.Files.size() > 1 && FileTypeOf(r.Setup.Type) == nullptr)
        r.Setup.ChannelsGiven = r.Setup.ChannelsGiven && !FileTypeAcceptsExtension(Wave16, platform::PathExtension(file.c_str()));
    std::string reason;
    // Must be read before ResolveType, which fills in the type and would make every type look as
    // if it had been given.
    r.TypeGiven = r.Setup.Type >= 0;
    if (const int status = ResolveType(r.Setup, reason))
        return console.Fail(reason, status);

    // The verdict first: a path that is no regular file never reaches the plug-in.
    r.Verdict = JudgeFile(r.Setup);
    if (!r.Verdict.Reached)
        return console.Fail("does not play: " + r.Verdict.Rule);
    HostedPlugIn hosted;
    if (!HostPlugIn(options.ModulePath, r.Setup, options.BlockLength, hosted, reason))
        return console.Fail(reason);
    Instance* const host = hosted.Host.get();
    // The return value is not needed, since the verdict carries the same answer. The status has to
    // be taken after this call, because the plug-in may have turned the verdict.
    SetUpToPlay(*host, r.Setup, options.BlockLength, r.Verdict, r.View);
    const int status = r.Verdict.Plays ? kDone : kFailed;

    // A WAV file's rate is in its header; --rate is a raw file's.
    r.Rate = r.Wav() && r.Verdict.Rate ? r.Verdict.Rate : options.Rate ? options.Rate : 44100;
    // The rate cannot be 0 here: a header or option of 0 falls through to 44100. A count of 88200
    // frames at that rate gives 2 seconds.
    r.Seconds = double(r.Verdict.Frames) / r.Rate;
    r.Adjust = host->GetByte(ParamId::Adjust) != 0;
    // No known state counts as not available.
    r.AdjustAvailable = host->EnabledState(ParamId::Adjust).value_or(0) != 0;
    r.Notes = NotesOf(r.Verdict, r.Wav(), uint64_t(options.BlockLength));
    // The plug-in's own figure is preferred. The header's offset is used only when the chunk walk
    // refused nothing, as a refused walk may have found no data.
    r.DataStart = r.View.DataStart >= 0                                      ? r.View.DataStart
                : r.Wav() && r.Layout().Refusal == WavRefusal::None ? int64_t(r.Layout().DataOffset)
                                                                          : -1;

    // Quiet: only the failure; one field: the field, and the failure beside it.
    if (!r.Verdict.Plays && (options.Field != InfoField::All || console.Quiet) && !console.Json)
        console.Fail("'" + r.Verdict.Path + "' does not play: " + r.Verdict.Rule);
    // Quiet still returns the full status and reports broken rules; only the description is left
    // out.
    if (console.Quiet)
        return Finish(*host, console, status);
    // Taken from the console and not written to Out directly, so a description stays out of the
    // samples when those go to standard output.
    std::ostream& out = console.Results();
    if (console.Json)
        out << JsonReport(r, options.Field) << "\n";
    else if (options.Field != InfoField::All)
        out << FieldText(options.Field, r.Verdict, r.Rate) << "\n";
    else
        TextReport(r, options.Rate != 0, out);
    return Finish(*host, console, status);
}

} // namespace

int Info(const InfoOptions& options, const Console& console)
{
    if (options.Files.empty()) {
        // Each field's enum value is its option letter, so the cast yields the name the user
        // typed, such as -r.
        if (options.Field != InfoField::All)
            return console.Fail(std::string("-") + char(options.Field) + " prints a field of a file: give one", kUsage);
        return DescribeModule(options, console);
    }
    // Every file is described; the worst outcome is the command's: bad usage, then a file that
    // does not play, then a rule the module broke.
    int worst = kDone;
    // The exit statuses are not numbered by severity, so they are ranked first. Outcomes 3, 1 and
    // 0 for three files give 1, because a file that does not play outweighs a broken rule.
    const auto rank = [](int status) { return status == kUsage ? 3 : status == kFailed ? 2 : status == kContractBroken ? 1 : 0; };
    for (size_t i = 0; i < options.Files.size(); ++i) {
        // The blank line separates text descriptions only; single fields and JSON stay at one line
        // for each file.
        if (i > 0 && options.Field == InfoField::All && !console.Json && !console.Quiet)
            console.Results() << "\n";
        const int status = DescribeFile(options, options.Files[i], console);
        // The loop goes on after a failure, so one bad file does not hide the others.
        if (rank(status) > rank(worst))
            worst = status;
    }
    return worst;
}

} // namespace refhost::cli
