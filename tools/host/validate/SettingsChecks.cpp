// Settings: what an instance saves, restored into a fresh instance and saved again, must be the
// same bytes; and chunks damaged every way a project file can be (cut short, bits flipped, grown,
// emptied, missing) must be restored without a fault, the instance playing and saving after.
//
// A file whose channels change the pins is the one exception to the first round trip: the effect
// may describe such a file before its first restore otherwise than the restore does (the pins the
// host restores come before the settings, and a module may take its shape from them). From the
// first restore on, its bytes must stay the same: they are saved, restored into another fresh
// instance and saved again.

#include <cstdio>

#include "Checks.h"
#include "Hosting.h"
#include "Values.h"

namespace refhost::validate {

namespace {

// One way of setting an instance up before its settings are saved.
struct Setup {
    std::string Name;
    std::string File;          // offered to the file parameters; "" for none
    bool SwitchesOn = false;   // every enabled switch parameter written 1
    bool PinFormat = false;    // every pin format parameter written a vector format
    bool ChangesPins = false;  // the file has other channels than a new effect's pins
};

std::vector<Setup> Setups(CheckContext& check)
{
    const SampleFiles& files = check.Samples();
    std::vector<Setup> setups = {
        {"as created", "", false, false, false},
        {"a mono WAV file", files.Mono, false, false, false},
        {"a mono WAV file and every switch on", files.Mono, true, false, false},
        {"a mono WAV file and vector pins", files.Mono, false, true, false},
        {"a stereo WAV file", files.Stereo, true, false, true},
    };
    if (check.Strictness() >= 5) {
        setups.push_back({"a six-channel WAV file", files.Six, false, false, true});
        setups.push_back({"a missing file", files.Missing, false, false, false});
    }
    return setups;
}

void Configure(CheckContext& check, Instance& host, const Setup& setup)
{
    if (!setup.File.empty())
        OfferFile(check, host, setup.File);
    for (const ParamCopy& param : Registered(host)) {
        if (setup.SwitchesOn && param.ValueType == PARAM_SWITCH && param.Enabled) {
            check.Step("SetParameter " + std::to_string(param.Id) + " (\"" + param.Name + "\") = 1");
            host.SetByte(param.Id, 1);
        }
        if (setup.PinFormat && param.ValueType == PARAM_PIN_FORMAT && param.Enabled) {
            check.Step("SetParameter " + std::to_string(param.Id) + " (\"" + param.Name + "\") = Vector Integer 16bit of 64");
            PinFormat format = MakePin(PIN_VECTOR | PIN_INT16, 64);
            host.SetParameter(param.Id, &format);
        }
    }
}

std::string Hex(uint8_t byte)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

// Where two saves differ, said as a person compares them; "" when they are the same.
std::string Difference(const std::vector<std::vector<uint8_t>>& first, const std::vector<std::vector<uint8_t>>& second)
{
    if (first.size() != second.size())
        return std::to_string(first.size()) + " chunks, then " + std::to_string(second.size());
    for (size_t c = 0; c < first.size(); ++c) {
        const auto& a = first[c];
        const auto& b = second[c];
        if (a.size() != b.size())
            return "chunk " + std::to_string(c + 1) + " of " + std::to_string(a.size()) + " bytes, then " +
                   std::to_string(b.size());
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return "chunk " + std::to_string(c + 1) + " differs at byte " + std::to_string(i) + " (" + Hex(a[i]) +
                       ", then " + Hex(b[i]) + ")";
    }
    return "";
}

std::unique_ptr<Instance> Registering(CheckContext& check, Module& module, const std::string& what)
{
    auto host = check.NewInstance(module, {}, what);
    if (host) {
        check.Step("RegisterParameters (" + what + ")");
        host->RegisterParameters();
    }
    return host;
}

// The saved project of a stereo file where registration takes one, or of a fresh instance.
bool SavedProject(CheckContext& check, Module& module, Project& project)
{
    auto host = Registering(check, module, "the one whose settings are damaged");
    if (!host)
        return false;
    OfferFile(check, *host, check.Samples().Stereo);
    check.Step("SaveSettings");
    project = host->SaveProject();
    check.TakeViolations(*host, "[saving the settings to damage]");
    check.Unload(host);
    return true;
}

struct Damage {
    std::string Name;
    std::vector<std::vector<uint8_t>> Chunks;
};

std::vector<Damage> Damages(CheckContext& check, const std::vector<std::vector<uint8_t>>& saved)
{
    Random& dice = check.Dice();
    std::vector<Damage> damages = {{"no chunks at all", {}}};
    for (size_t c = 0; c < saved.size(); ++c) {
        const std::string chunk = "chunk " + std::to_string(c + 1);
        auto emptied = saved;
        emptied[c].clear();
        damages.push_back({chunk + " empty", emptied});
        if (saved[c].size() > 1) {
            auto cut = saved;
            const size_t keep = 1 + size_t(dice() % (saved[c].size() - 1));
            cut[c].resize(keep);
            damages.push_back({chunk + " cut to " + std::to_string(keep) + " bytes", cut});
        }
        auto grown = saved;
        const size_t more = 1 + size_t(dice() % 4096);
        for (size_t i = 0; i < more; ++i)
            grown[c].push_back(uint8_t(dice()));
        damages.push_back({chunk + " grown by " + std::to_string(more) + " bytes", grown});
        auto filled = saved;
        for (uint8_t& byte : filled[c])
            byte = 0xFF;
        damages.push_back({chunk + " all 0xFF", filled});
    }
    if (!saved.empty()) {
        auto fewer = saved;
        fewer.pop_back();
        damages.push_back({"the last chunk missing", fewer});
    }
    const int flips = check.Scaled(4, 48);
    for (int i = 0; i < flips && !saved.empty(); ++i) {
        auto flipped = saved;
        const size_t c = size_t(dice() % flipped.size());
        if (flipped[c].empty())
            continue;
        const int bits = 1 + int(dice() % 8);
        std::string where;
        for (int b = 0; b < bits; ++b) {
            const size_t at = size_t(dice() % flipped[c].size());
            flipped[c][at] ^= uint8_t(1u << (dice() % 8));
            where += (b ? "," : "") + std::to_string(at);
        }
        damages.push_back({"chunk " + std::to_string(c + 1) + " with bits flipped at bytes " + where, flipped});
    }
    return damages;
}

// The findings of a restore that are the host's own words about the damage it was told to deal
// out (a chunk of another size than asked for) are not the module's.
void TakeRestoreViolations(CheckContext& check, Instance& host, const std::string& context)
{
    for (const std::string& violation : host.Violations())
        if (violation.find("HOST_LOAD_DATA asked") == std::string::npos)
            check.Fail(violation, context);
    host.ClearViolations();
}

} // namespace

// Restores `saved` into a fresh instance and saves it again.
bool RoundTrip(CheckContext& check, Module& module, const Project& saved, const std::string& where, Project& restored)
{
    auto fresh = Registering(check, module, "the one that restores, " + where);
    if (!fresh)
        return false;
    check.Step("LoadSettings into a fresh instance " + where);
    fresh->RestoreProject(saved);
    if (fresh->LoadCursor() < saved.Chunks.size())
        check.Fail("LoadSettings read " + std::to_string(fresh->LoadCursor()) + " of the " +
                   std::to_string(saved.Chunks.size()) + " chunks SaveSettings wrote " + where);
    check.Step("SaveSettings of the restored instance " + where);
    restored = fresh->SaveProject();
    TakeRestoreViolations(check, *fresh, where);
    check.Unload(fresh, where);
    return true;
}

void CheckSettings(CheckContext& check)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    for (const Setup& setup : Setups(check)) {
        const std::string where = "[" + setup.Name + "]";
        auto first = Registering(check, *module, "the one that saves, " + setup.Name);
        if (!first)
            return;
        Configure(check, *first, setup);
        check.Step("SaveSettings " + where);
        const Project saved = first->SaveProject();
        check.Step("SaveSettings again " + where);
        const Project again = first->SaveProject();
        if (const std::string differs = Difference(saved.Chunks, again.Chunks); !differs.empty())
            check.Fail("two saves of one instance differ: " + differs + " " + where);
        check.TakeViolations(*first, where);
        check.Unload(first, where);

        Project restored, restoredAgain;
        if (!RoundTrip(check, *module, saved, where, restored))
            return;
        if (!setup.ChangesPins) {
            if (const std::string differs = Difference(saved.Chunks, restored.Chunks); !differs.empty())
                check.Fail("the settings do not survive a restore into a fresh instance: " + differs + " " + where);
            continue;
        }
        if (!RoundTrip(check, *module, restored, where + " [restored once]", restoredAgain))
            return;
        if (const std::string differs = Difference(restored.Chunks, restoredAgain.Chunks); !differs.empty())
            check.Fail("the settings do not survive a restore into a fresh instance: " + differs + " " + where +
                       " [restored once]");
    }
}

void CheckDamagedSettings(CheckContext& check)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    Project saved;
    if (!SavedProject(check, *module, saved))
        return;
    for (Damage& damage : Damages(check, saved.Chunks)) {
        const std::string where = "[" + damage.Name + "]";
        auto host = Registering(check, *module, "restoring " + damage.Name);
        if (!host)
            return;
        Project project = saved;
        project.Chunks = std::move(damage.Chunks);
        check.Step("LoadSettings of " + damage.Name);
        host->RestoreProject(project);
        check.Step("Start, blocks and Stop after restoring " + damage.Name);
        host->Start();
        const ProcessReport run = host->ProcessBlocks(3);
        host->Stop();
        if (!run.AllReturnedOne)
            check.Fail("Process did not answer 1 " + where);
        check.Step("SaveSettings after restoring " + damage.Name);
        host->SaveProject();
        TakeRestoreViolations(check, *host, where);
        check.Unload(host, where);
    }
}

} // namespace refhost::validate
