// Both descriptions come from the plug-in itself: the module's exports, registration and pins, or
// what it made of a file set through its parameters (status, pins, its probe's channel count and data
// start). The tool's own look at a file adds only what the plug-in does not report: the rate, the
// sample width and the data chunk's length.

#include "Info.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "SampleFile.h"
#include "platform/Path.h"
#include "stream/FileType.h"

namespace refhost::cli {

namespace {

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
    if (!HostPlugIn(options.ModulePath, PlaySetup{}, options.BlockLength, hosted, reason))
        return console.Fail(reason);
    Module* const module = hosted.Library.get();
    Instance* const host = hosted.Host.get();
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
            pins.push_back(JsonValue::Raw(JsonObject({{"pin", pin}, {"name", host->PinName(pin)},
                                                      {"flags", PinFlagsText(format.Flags)}, {"length", format.Length},
                                                      {"count", format.Count}})));
        }
        for (const ParamCopy& param : host->Parameters()) {
            std::vector<JsonField> fields{{"id", param.Id}, {"name", param.Name}, {"type", ValueTypeText(param.ValueType)},
                                          {"size", param.ValueSize}, {"enabled", param.Enabled != 0}};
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
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

int DescribeFile(const InfoOptions& options, const Console& console)
{
    PlaySetup setup = options.Setup;
    std::string reason;
    const bool typeGiven = setup.Type >= 0;
    if (const int status = ResolveType(setup, reason))
        return console.Fail(reason, status);
    const SampleFileFacts facts = InspectSampleFile(setup.Input, &reason);
    if (!facts.Readable)
        return console.Fail("cannot read '" + setup.Input + "': " + reason);

    HostedPlugIn hosted;
    if (!HostPlugIn(options.ModulePath, setup, options.BlockLength, hosted, reason))
        return console.Fail(reason);
    Instance* const host = hosted.Host.get();
    PlugInView view;
    const bool takes = SetUpPlugIn(*host, setup, options.BlockLength, view, reason);

    const FileTypeInfo& type = kFileTypes[setup.Type];
    const bool wav = setup.Type == Wave16;
    const int32_t channels = view.HeaderChannels > 0 ? view.HeaderChannels : 0;
    const SampleData data = SampleDataOf(facts, setup.Type, channels);
    const uint64_t frames = data.Frames;
    const uint32_t rate = options.Rate ? options.Rate : wav && facts.SampleRate ? facts.SampleRate : 44100;
    const uint64_t block = uint64_t(options.BlockLength);

    // What the plug-in would refuse or leave out, in its own rules.
    std::vector<std::string> notes;
    if (!takes)
        notes.push_back("refused: " + reason + (wav ? WavLayoutNote(facts) : ""));
    if (wav && facts.IsWav && facts.BitsPerSample != 16)
        notes.push_back("refused: the plug-in plays WAV data of 16-bit samples only; this file holds " +
                        std::to_string(facts.BitsPerSample) + "-bit samples");
    if (takes && data.LeftOverBytes)
        notes.push_back("dropped: the last " + std::to_string(data.LeftOverBytes) + " bytes make no whole frame");
    if (takes && wav && frames % block)
        notes.push_back("dropped without loop: the last " + std::to_string(frames % block) + " frames, a partial block at block length " +
                        std::to_string(block) + " (with loop the block goes on from the start)");
    if (takes && !wav && frames % block)
        notes.push_back("without loop the last block is partial: " + std::to_string(frames % block) + " frames of the file at block length " +
                        std::to_string(block));

    std::ostream& out = console.Results();
    const std::string typeHow = typeGiven ? "given" : "by its extension " + std::string(platform::PathExtension(setup.Input.c_str()));
    if (console.Json) {
        std::vector<JsonValue> noteValues(notes.begin(), notes.end());
        std::vector<JsonField> fields{{"file", setup.Input}, {"type", type.Name}, {"type_from", typeGiven ? "option" : "extension"},
                                      {"status", view.Status}, {"plays", takes}, {"channels", channels},
                                      {"data_start", view.DataStart}, {"bytes", facts.Bytes}, {"frames", frames},
                                      {"rate", int64_t(rate)}, {"seconds", double(frames) / rate}};
        if (wav && facts.IsWav) {
            fields.push_back({"format_tag", int(facts.FormatTag)});
            fields.push_back({"bits", int(facts.BitsPerSample)});
        }
        fields.push_back({"notes", JsonValue::Array(noteValues)});
        out << JsonObject(fields) << "\n";
        return Finish(*host, console, takes ? kDone : kFailed);
    }
    out << "file: " << setup.Input << "\n";
    out << "type: " << type.Name << " (" << typeHow << ")\n";
    out << "plug-in status: " << view.Status << (takes ? ", plays" : ", does not play") << "\n";
    out << "channels: " << channels << " (the plug-in's probe)\n";
    out << "data start: " << (view.DataStart >= 0 ? std::to_string(view.DataStart) + " bytes" : "unknown") << " (the plug-in's probe)\n";
    if (wav && facts.IsWav)
        out << "header: format tag 0x" << std::hex << facts.FormatTag << std::dec << ", " << facts.BitsPerSample << " bits, "
            << facts.SampleRate << " Hz, data chunk of " << facts.DataBytes << " bytes\n";
    out << "frames: " << frames << "\n";
    out << "duration: " << Seconds(double(frames) / rate) << " at " << rate << " Hz" << (options.Rate || wav ? "" : " (assumed; give --rate)")
        << "\n";
    for (const std::string& note : notes)
        out << note << "\n";
    return Finish(*host, console, takes ? kDone : kFailed);
}

} // namespace

int Info(const InfoOptions& options, const Console& console)
{
    return options.Setup.Input.empty() ? DescribeModule(options, console) : DescribeFile(options, console);
}

} // namespace refhost::cli
