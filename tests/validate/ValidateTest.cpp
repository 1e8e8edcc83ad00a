// tessaron-host validate against modules that each break one rule: every one fails, in the check
// that owns the rule, with the rule named and exit status 3; the module that breaks nothing
// passes, and so does the product at the highest strictness. Run as a user runs it: the
// executable, with its exit status and what it prints.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HelperProcess.h"
#include "support/ScratchDir.h"

#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#endif

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

#if defined(_WIN32)
const std::string kHost = "tessaron-host.exe";
const char kSeparator = '\\';
#else
const std::string kHost = "tessaron-host";
const char kSeparator = '/';
#endif

std::string BesideTheTests(const std::string& file) { return testsupport::HostDirectory() + kSeparator + file; }

std::string Broken(const std::string& rule)
{
#if defined(_WIN32)
    return BesideTheTests("validate_broken_" + rule + ".dll");
#else
    return BesideTheTests("libvalidate_broken_" + rule + ".so");
#endif
}

struct Outcome {
    int Status = -1;
    std::string Out;
};

Outcome Validate(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"validate"};
    all.insert(all.end(), args.begin(), args.end());
    outputtest::HelperProcess host(kHost, all);
    Outcome run;
    run.Out = host.Read(size_t(1) << 22);
    run.Status = host.Wait();
    return run;
}

// The line "FAIL  <check> (<ms> ms): <reason>" of `check`, or "".
std::string FailLine(const std::string& text, const std::string& check)
{
    const size_t line = text.find("FAIL  " + check + " (");
    if (line == std::string::npos)
        return "";
    return text.substr(line, text.find('\n', line) - line);
}

std::vector<std::string> CheckNames()
{
    const Outcome list = Validate({"--list"});
    std::vector<std::string> names;
    size_t at = 0;
    for (size_t end; (end = list.Out.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string name = list.Out.substr(at, end - at);
        if (!name.empty() && name.back() == '\r')
            name.pop_back(); // standard output in text mode on win32
        names.push_back(name);
    }
    return names;
}

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

struct BrokenCase {
    const char* Rule;    // the module's BREAK_ definition
    const char* Check;   // the check that owns the rule
    const char* Finding; // what its reason says
    std::vector<std::string> Extra = {}; // options of the run beyond the module and the seed
};

const std::vector<std::string> kShortSteps = {"--timeout-ms", "2000"};

const BrokenCase kBroken[] = {
    {"write_past_count", "process", "Process wrote 1 element past Count on pin 0"},
    {"write_before_buffer", "process", "Process wrote 1 element before the buffer on pin 0"},
    {"lock_held_on_return", "parameter-fuzz", "HOST_LOCK still held (depth 1) when SetParameter returned"},
    {"unbalanced_unlock", "process", "HOST_UNLOCK without a matching HOST_LOCK"},
    {"wrong_effect", "table", "HOST_IS_RUNNING from an effect other than this instance's"},
    {"stray_effect", "table", "a callback carried an effect pointer that is no effect LoadEffect returned (1 such callbacks, the last HOST_IS_RUNNING)"},
    {"unterminated_text", "registration", "on label without a terminator in its 280 bytes"},
    {"list_out_of_range", "registration", "list entry 2 (\"Hard\") stands for 3, out of range for a list of 3"},
    {"settings_drift", "settings", "the settings do not survive a restore into a fresh instance: chunk 2 differs"},
    // The chunk is 1042 bytes: only its last one differs.
    {"last_byte_drift", "settings", "chunk 2 differs at byte 1041"},
    {"crash_on_damage", "damaged-settings", "the module crashed"},
    {"allocate_in_process", "allocation", "Process allocated"},
#if defined(_WIN32)
    {"wrong_pops", "table", "slot 17 (Reserved3) removed 16 bytes of arguments, not its 12"},
#endif
    {"hang", "table", "hung: slot 18 (SaveSettings) did not return within 2", kShortSteps},
    {"null_channel_buffer", "null-channel-buffer", "during: Process with a null Buffer in channel pin 0"},
    {"null_status_buffer", "null-status-buffer", "during: Process with a null Buffer in the status pin"},
    {"leak_on_unload", "held-memory", "memory held after unloads: "},
    {"leave_process", "reload", "processes left behind: "},
    // A megabyte of lines (on win32 with the text mode's line ends).
    {"write_output", "load", "output to standard output or error: the module wrote 104"},
    {"exit_in_load", "load", "the module called exit(), which ends the host's process during: LoadEffect"},
    {"null_slot", "load", "slot 14 (GetDialogWindow) of the effect's table is null"},
    // Each export's own hang is named by the export, also inside the host's making of an instance.
    {"hang_in_info", "process", "hung: GetInfoEffect did not return within 2", kShortSteps},
    {"hang_in_load", "load", "hung: LoadEffect (the first in the process) did not return within 2", kShortSteps},
    {"hang_in_unload", "load", "hung: UnLoadEffect (the first instance) did not return within 2", kShortSteps},
    // A report of a sanitizer that goes on, in a call that returns: the check fails with it.
    {"sanitizer_report", "registration", "the child reported: ==1==WARNING: ThreadSanitizer: data race"},
};

void PrintTo(const BrokenCase& broken, std::ostream* out) { *out << broken.Rule; }

class BrokenModules : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenModules, FailWithTheRuleNamedInItsCheckAndExitStatusThree)
{
    const BrokenCase& broken = GetParam();
    std::vector<std::string> args = {Broken(broken.Rule), "--strictness", "1", "--seed", "20240611", "-q",
                                     "--only", broken.Check};
    args.insert(args.end(), broken.Extra.begin(), broken.Extra.end());
    const Outcome run = Validate(args);
    EXPECT_EQ(run.Status, 3) << run.Out;
    const std::string reason = FailLine(run.Out, broken.Check);
    ASSERT_NE(reason, "") << run.Out;
    EXPECT_THAT(reason, HasSubstr(broken.Finding)) << run.Out;
    // However much the module did, its report stays a line a person reads.
    EXPECT_LT(reason.size(), 2000u);
}

INSTANTIATE_TEST_SUITE_P(Rules, BrokenModules, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.Rule); });

TEST(Validator, ShowsTheFirst64KiBOfAModulesOutputAndCountsTheRest)
{
    // The module writes a megabyte of 'x' lines; the report names the total, the forwarded part
    // shows 64 KiB of it and says how much more there was.
    testsupport::ScratchDir scratch;
    const std::string errors = scratch.File("errors.txt");
    outputtest::HelperProcess host(kHost, {"validate", Broken("write_output"), "--strictness", "1", "--seed", "5", "--only", "load"},
                                   outputtest::HelperProcess::ErrorTo{errors});
    const std::string out = host.Read(size_t(1) << 22);
    EXPECT_EQ(host.Wait(), 3) << out;
    std::ifstream file(errors, std::ios::binary);
    const std::string shown((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    const uint64_t xsWritten = 1024 * 1023;
#if defined(_WIN32)
    const uint64_t kLineEndBytes = 2; // the C runtime's text mode ends a line with CR LF
#else
    const uint64_t kLineEndBytes = 1;
#endif
    const size_t total = out.find("the module wrote ");
    ASSERT_NE(total, std::string::npos) << out;
    // Every byte the module wrote is counted, and none it did not: its last line has no end.
    EXPECT_EQ(std::strtoull(out.c_str() + total + 17, nullptr, 10), xsWritten + 1023 * kLineEndBytes) << out;

    const size_t xs = size_t(std::count(shown.begin(), shown.end(), 'x'));
    EXPECT_LE(xs, size_t(64 * 1024));
    EXPECT_GE(xs, size_t(64 * 1024 - 2 * 1024)) << "the first of the output is shown";
    const size_t more = shown.find("  | (");
    ASSERT_NE(more, std::string::npos) << shown.substr(shown.size() - std::min<size_t>(shown.size(), 500));
    EXPECT_THAT(shown.substr(more), HasSubstr(" more bytes of the child's output not shown)"));
    EXPECT_GE(xs + std::strtoull(shown.c_str() + more + 5, nullptr, 10), xsWritten);
}

TEST(Validator, EveryFileOfTheProcessingCheckPlaysAndWhatProcessAnswersCounts)
{
    // The module answers 0 for any file but a stereo one of 16 frames or more.
    const Outcome run = Validate({Broken("unusual_files"), "--strictness", "1", "--seed", "7", "-q", "--only", "process"});
    EXPECT_EQ(run.Status, 3) << run.Out;
    const std::string reason = FailLine(run.Out, "process");
    for (const char* file : {"a mono WAV file]", "a six-channel WAV file]", "a five-frame WAV file]"})
        EXPECT_THAT(reason, HasSubstr(file)) << run.Out;
    EXPECT_THAT(reason, HasSubstr("Process did not answer 1 ["));
    EXPECT_THAT(reason, Not(HasSubstr("stereo")));
    EXPECT_THAT(reason, Not(HasSubstr("no file")));
}

TEST(Validator, AfterACrashOrAHangEveryRemainingCheckIsStillReported)
{
    const size_t checks = CheckNames().size();
    ASSERT_GT(checks, 10u);
    for (const char* rule : {"crash_on_damage", "hang"}) {
        const Outcome run = Validate({Broken(rule), "--strictness", "1", "--seed", "5", "--json", "-q", "--timeout-ms", "2000"});
        EXPECT_EQ(run.Status, 3) << rule << ": " << run.Out;
        EXPECT_EQ(Occurrences(run.Out, "{\"name\":"), checks) << rule << ": " << run.Out;
        EXPECT_THAT(run.Out, HasSubstr("{\"name\":\"block-cost\",\"outcome\":\"pass\"")) << rule;
    }
}

TEST(Validator, AModuleThatBreaksNothingPassesAndTheReportReplaysItsSeed)
{
    const Outcome text = Validate({Broken("none"), "--strictness", "3", "--seed", "20240611", "-q"});
    EXPECT_EQ(text.Status, 0) << text.Out;
    EXPECT_THAT(text.Out, HasSubstr("--seed 20240611"));
    EXPECT_THAT(text.Out, Not(HasSubstr("FAIL")));

    const Outcome json = Validate({Broken("none"), "--strictness", "1", "--seed", "20240611", "--json"});
    EXPECT_EQ(json.Status, 0) << json.Out;
    EXPECT_THAT(json.Out, HasSubstr("\"seed\":20240611,\"passed\":true,\"exit\":0,\"interrupted\":false,\"unloadable\":null,"
                                    "\"checks\":[{\"name\":\"load\",\"outcome\":\"pass\",\"passed\":true"));
    EXPECT_THAT(json.Out, HasSubstr("\"block_cost\":{\"pin\":"));
    // Only its pin changes hold the host's lock: the longest hold is reported with where it came.
    EXPECT_THAT(json.Out, HasSubstr("\"lock_hold\":{\"longest_ns\":"));
    EXPECT_THAT(json.Out, HasSubstr("\"operation\":\"PinFormatChanged\""));
    // The module has no dialog: that check cannot run, and says so.
    EXPECT_THAT(json.Out, HasSubstr("{\"name\":\"dialog-fuzz\",\"outcome\":\"skip\",\"passed\":true,\"skipped\":true,"
                                    "\"reason\":\"the module has no dialog window\""));
}

// A copy of `module` in a folder of `folder`'s name (bytes in the system's narrow encoding) below
// `scratch`: its path.
std::string CopiedInto(const testsupport::ScratchDir& scratch, const std::string& folder, const std::string& module)
{
    const std::string into = scratch.Path() + kSeparator + folder;
    const std::string copy = into + module.substr(module.rfind(kSeparator));
#if defined(_WIN32)
    if (!CreateDirectoryA(into.c_str(), nullptr) || !CopyFileA(module.c_str(), copy.c_str(), TRUE))
        return "";
#else
    if (mkdir(into.c_str(), 0755) != 0)
        return "";
    std::ifstream from(module, std::ios::binary);
    std::ofstream to(copy, std::ios::binary);
    to << from.rdbuf();
    if (!from || !to)
        return "";
#endif
    return copy;
}

TEST(Validator, TheJsonReportCarriesAModulePathOutsideAsciiIntact)
{
    testsupport::ScratchDir scratch;
    const std::string folder = "Modul\xc3\xa9 \xe2\x82\xac";
    const std::string module = CopiedInto(scratch, folder, Broken("none"));
    ASSERT_NE(module, "");
    const Outcome run = Validate({module, "--strictness", "1", "--seed", "3", "--json", "--only", "load"});
    EXPECT_EQ(run.Status, 0) << run.Out;
    // The folder's name as it is, the separator as JSON writes it.
    const std::string file = module.substr(module.rfind(kSeparator) + 1);
    const std::string separator = kSeparator == '\\' ? "\\\\" : "/";
    EXPECT_THAT(run.Out, HasSubstr(folder + separator + file + "\",\"strictness\":1")) << run.Out;
    EXPECT_THAT(run.Out, Not(HasSubstr("\\u00"))) << run.Out;
}

TEST(Validator, AModuleThatCannotBeLoadedIsReportedOnceWithTheSystemsReason)
{
    const Outcome missing = Validate({Broken("no_such_rule"), "--strictness", "1"});
    EXPECT_EQ(missing.Status, 1) << missing.Out;
    EXPECT_EQ(Occurrences(missing.Out, "cannot load"), 1u) << missing.Out;
    EXPECT_THAT(missing.Out, HasSubstr("the module cannot be loaded: cannot load '" + Broken("no_such_rule") + "': "));
    EXPECT_THAT(missing.Out, HasSubstr("no check ran"));
#if defined(_WIN32)
    // The system's words, and its code after them.
    EXPECT_THAT(missing.Out, HasSubstr(" (error 126)"));
    EXPECT_THAT(missing.Out, Not(HasSubstr("': (error")));
#else
    // A Windows DLL given to the native build: where it runs instead.
    testsupport::ScratchDir scratch;
    const std::string dll = scratch.File("Other.dll");
    std::vector<uint8_t> image(512, 0);
    image[0] = 'M';
    image[1] = 'Z';
    testsupport::WriteBytes(dll, image);
    const Outcome pe = Validate({dll});
    EXPECT_EQ(pe.Status, 1) << pe.Out;
    EXPECT_THAT(pe.Out, HasSubstr("it is a Windows DLL: run it with tessaron-host.exe under Wine"));
#endif
}

// The system's temporary folder, as the programs this test starts see it, set to `path` while the
// object lives.
class TemporaryFolderOfChildren {
public:
    explicit TemporaryFolderOfChildren(const std::string& path)
    {
        for (const char* name : kNames) {
            const char* before = std::getenv(name);
            Before.push_back(before ? std::optional<std::string>(before) : std::nullopt);
            Set(name, path.c_str());
        }
    }
    ~TemporaryFolderOfChildren()
    {
        for (size_t i = 0; i < Before.size(); ++i)
            Set(kNames[i], Before[i] ? Before[i]->c_str() : nullptr);
    }

private:
#if defined(_WIN32)
    static constexpr const char* kNames[] = {"TMP", "TEMP"};
    static void Set(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }
#else
    static constexpr const char* kNames[] = {"TMPDIR"};
    static void Set(const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); }
#endif
    std::vector<std::optional<std::string>> Before;
};

TEST(Validator, ItsOwnFailureExitsWithStatusFourWhateverTheModule)
{
    // With no temporary folder the validator cannot write the files its checks offer a module.
    testsupport::ScratchDir scratch;
    const std::string notAFolder = scratch.File("not-a-folder");
    testsupport::WriteBytes(notAFolder, {0});
    std::string said;
    int status = -1;
    {
        TemporaryFolderOfChildren temporary(notAFolder);
        outputtest::HelperProcess host(kHost, {"validate", Broken("none"), "--strictness", "1", "--only", "load"}, true);
        said = host.Read(size_t(1) << 20);
        status = host.Wait();
    }
    EXPECT_EQ(status, 4) << said;
    EXPECT_THAT(said, HasSubstr("validate: no temporary folder: "));
}

TEST(Validator, ChecksItCouldNotRunAreItsOwnErrorsInTheReportAndTheStatus)
{
#if defined(_WIN32)
    const std::string embedder = "validate_forgetful_embedder.exe";
#else
    const std::string embedder = "validate_forgetful_embedder";
#endif
    for (const bool json : {false, true}) {
        std::vector<std::string> args = {Broken("none")};
        if (json)
            args.push_back("--json");
        outputtest::HelperProcess host(embedder, args);
        const std::string out = host.Read(size_t(1) << 20);
        EXPECT_EQ(host.Wait(), 4) << out;
        if (json) {
            EXPECT_THAT(out, HasSubstr("\"passed\":false,\"exit\":4,"));
            EXPECT_THAT(out, HasSubstr("{\"name\":\"load\",\"outcome\":\"error\",\"passed\":false"));
            EXPECT_THAT(out, HasSubstr("{\"name\":\"process\",\"outcome\":\"error\",\"passed\":false"));
        } else {
            EXPECT_THAT(out, HasSubstr("ERROR  load (0 ms): the validator's child ended before its first check"));
            EXPECT_THAT(out, HasSubstr("VALIDATOR ERROR: "));
            EXPECT_THAT(out, HasSubstr("0 of 2 checks passed, 2 not judged for the validator's own error"));
        }
    }
}

TEST(Validator, ListNamesTheChecksAndTheHelpTheExitStatuses)
{
    const std::vector<std::string> names = CheckNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "load");
    for (const char* name : {"process", "allocation", "null-channel-buffer", "null-status-buffer", "held-memory"})
        EXPECT_THAT(names, ::testing::Contains(std::string(name)));

    const Outcome help = Validate({"--help"});
    EXPECT_EQ(help.Status, 0);
    for (const char* status : {"2 bad usage", "3 when the", "4 for the validator's own error", "4 the tool's own error"})
        EXPECT_THAT(help.Out, HasSubstr(status));
}

#if defined(_WIN32)
// Under Wine, as a user passes a path from the shell: an absolute Unix path, not an option.
TEST(Validator, AnAbsoluteUnixPathNamesTheModuleUnderWine)
{
    using UnixName = char*(CDECL*)(const WCHAR*);
    const auto toUnix = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        GTEST_SKIP() << "not under Wine";
    const std::string windows = Broken("none");
    std::wstring wide(windows.begin(), windows.end());
    char* unix = toUnix(wide.c_str());
    ASSERT_NE(unix, nullptr);
    const std::string path = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    ASSERT_EQ(path.front(), '/');
    const Outcome run = Validate({path, "--strictness", "1", "-q", "--only", "load"});
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_THAT(run.Out, HasSubstr("1 of 1 checks passed"));
}
#endif

#if defined(_WIN32)
bool AnyProcessNamed(const char* name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
        found = _stricmp(entry.szExeFile, name) == 0;
    CloseHandle(snapshot);
    return found;
}
#else
// The processes whose command line holds `text`.
std::vector<int> ProcessesWith(const std::string& text)
{
    std::vector<int> found;
    if (DIR* folder = opendir("/proc")) {
        while (const dirent* entry = readdir(folder)) {
            const int pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
            const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (line.find(text) != std::string::npos)
                found.push_back(pid);
        }
        closedir(folder);
    }
    return found;
}
#endif

// Seeds no other test uses, one for each test that looks for its children by it: a seed is on the
// command line of a test's children, and of whatever they fork, and of nothing another test runs
// beside it.
const std::string kOwnSeed = "918273645";
const std::string kOwnSeedArgument = "seed=" + kOwnSeed + std::string(1, '\0');
const std::string kInterruptSeed = "918273646";
const std::string kInterruptSeedArgument = "seed=" + kInterruptSeed + std::string(1, '\0');

TEST(Validator, NothingTheModuleStartedRunsOnAfterTheRun)
{
    const Outcome run = Validate({Broken("leave_process"), "--strictness", "1", "--seed", kOwnSeed, "-q", "--only", "load",
                                  "--only", "reload"});
    EXPECT_EQ(run.Status, 3) << run.Out;
#if defined(_WIN32)
    EXPECT_FALSE(AnyProcessNamed("ping.exe"));
#else
    EXPECT_THAT(ProcessesWith(kOwnSeedArgument), ::testing::IsEmpty());
#endif
}

#if !defined(_WIN32)
TEST(Validator, CtrlCStopsTheRunAndReportsTheCheckInProgressAsInterrupted)
{
    outputtest::HelperProcess host(kHost, {"validate", Broken("hang"), "--strictness", "1", "--seed", kInterruptSeed, "--only",
                                           "table", "--timeout-ms", "600000", "-q"});
    // The check is in progress once its child runs its watchdog beside the check's own thread.
    bool inProgress = false;
    for (int i = 0; i < 600 && !inProgress; ++i) {
        for (int pid : ProcessesWith(kInterruptSeedArgument)) {
            DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
            int threads = 0;
            while (tasks && readdir(tasks))
                ++threads;
            if (tasks)
                closedir(tasks);
            inProgress = inProgress || threads >= 2 + 2; // ".", ".." and at least two threads
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(inProgress);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    host.Signal(SIGINT);
    const std::string out = host.Read(size_t(1) << 20);
    EXPECT_EQ(host.Wait(), 1) << out;
    EXPECT_THAT(out, HasSubstr("INTERRUPTED  table"));
    EXPECT_THAT(out, HasSubstr("INTERRUPTED: "));
    EXPECT_THAT(out, Not(HasSubstr("crashed")));
    EXPECT_THAT(ProcessesWith(kInterruptSeedArgument), ::testing::IsEmpty());
}
#else
// The validator on a console of its own, as a person runs it, with what it says on a pipe.
class OnItsOwnConsole {
public:
    explicit OnItsOwnConsole(const std::vector<std::string>& args)
    {
        std::string command = "\"" + BesideTheTests(kHost) + "\"";
        for (const std::string& arg : args)
            command += " \"" + arg + "\"";
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        HANDLE writeEnd = nullptr;
        if (!CreatePipe(&ReadEnd, &writeEnd, &inherited, 0))
            return;
        SetHandleInformation(ReadEnd, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = writeEnd;
        startup.hStdError = writeEnd;
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &Info))
            CloseHandle(Info.hThread);
        CloseHandle(writeEnd);
    }
    ~OnItsOwnConsole()
    {
        if (Info.hProcess) {
            TerminateProcess(Info.hProcess, 1);
            CloseHandle(Info.hProcess);
        }
        if (ReadEnd)
            CloseHandle(ReadEnd);
    }

    DWORD Id() const { return Info.dwProcessId; }
    // What it said, read until `what` came, the pipe ended, or a minute passed.
    std::string ReadUntil(const std::string& what)
    {
        const ULONGLONG end = GetTickCount64() + 60000;
        while (Said.find(what) == std::string::npos && GetTickCount64() < end) {
            DWORD waiting = 0;
            if (!PeekNamedPipe(ReadEnd, nullptr, 0, nullptr, &waiting, nullptr))
                break;
            if (waiting == 0) {
                Sleep(20);
                continue;
            }
            char buffer[4096];
            DWORD got = 0;
            if (!ReadFile(ReadEnd, buffer, sizeof buffer, &got, nullptr) || got == 0)
                break;
            Said.append(buffer, got);
        }
        return Said;
    }
    int Wait()
    {
        DWORD status = 1000;
        if (WaitForSingleObject(Info.hProcess, 60000) == WAIT_OBJECT_0)
            GetExitCodeProcess(Info.hProcess, &status);
        return int(status);
    }

private:
    PROCESS_INFORMATION Info = {};
    HANDLE ReadEnd = nullptr;
    std::string Said;
};

TEST(Validator, CtrlCStopsTheRunAndReportsTheCheckInProgressAsInterrupted)
{
    // Wine delivers Ctrl-C to the processes of a console; it fails to send Ctrl-Break to a group.
    OnItsOwnConsole host({"validate", Broken("hang"), "--strictness", "1", "--only", "table", "--timeout-ms", "600000",
                          "--steps", "-q"});
    ASSERT_NE(host.Id(), 0u);
    // The check is in progress once the step that hangs has begun.
    const std::string step = "slot 18 (SaveSettings)";
    ASSERT_THAT(host.ReadUntil(step), HasSubstr(step));
    outputtest::HelperProcess press("validate_console_interrupt.exe", {std::to_string(host.Id())});
    ASSERT_EQ(press.Wait(), 0);
    const std::string out = host.ReadUntil("replays it)");
    EXPECT_EQ(host.Wait(), 1) << out;
    EXPECT_THAT(out, HasSubstr("INTERRUPTED  table"));
    EXPECT_THAT(out, HasSubstr("INTERRUPTED: "));
    EXPECT_THAT(out, Not(HasSubstr("crashed")));
}
#endif

TEST(Validator, TheProductPassesAtTheHighestStrictness)
{
    const Outcome run = Validate({"--strictness", "10", "--seed", "20240611", "-q"});
    EXPECT_EQ(run.Status, 0) << run.Out;
}

} // namespace
