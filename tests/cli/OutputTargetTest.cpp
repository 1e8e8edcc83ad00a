// Where the output goes: under a temporary name beside the target until Commit renames it over the
// target, nothing left behind by a failed, discarded or refused output, links written through, and
// the system's own reasons for what fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "OutputReadBack.h"
#include "output/AudioOutput.h"
#include "support/ScratchDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using refhost::cli::AudioOutput;
using refhost::cli::Encoding;
using refhost::cli::OutputBackend;
using refhost::cli::OutputRequest;
using namespace outputtest;

// Two 16-bit channels make 4 bytes a frame, which is where the data sizes expected below come
// from: 100 frames give 400 bytes, 1000000 frames give 4000000.
OutputRequest Stereo(const std::string& path) { return OutputRequest{path, 2, 44100, Encoding::Pcm16}; }

// The stream is a temporary, so the file is flushed and closed by the time this returns, and a
// test can open, replace or chmod it at once. Earlier content is truncated; binary mode keeps line
// ends as given.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// True for a name such as ".take.wav.123.partial" with the target "take.wav": hidden by its
// leading dot, carrying the target's name, and ending in ".partial".
bool IsTemporaryName(const std::string& name, const std::string& target)
{
    const std::string tail = ".partial";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The size comparison comes before the subtraction in the next line, which would wrap around
    // for a name shorter than the tail.
    return name.rfind("." + target + ".", 0) == 0 && name.size() > tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// Follows one output through its whole life: opened, written, committed, then used once more. The
// folder is listed at each stage, since its entries show which name the samples are under.
TEST(OutputTarget, TheSamplesGoToATemporaryFileBesideTheTargetUntilCommit)
{
    for (OutputBackend backend : Backends()) {
        SCOPED_TRACE(BackendName(backend));
        testsupport::ScratchDir dir;
        const std::string target = dir.File("take.wav");
        std::string reason;
        auto output = AudioOutput::Open(backend, Stereo(target), &reason);
        ASSERT_TRUE(output) << reason;
        EXPECT_EQ(output->Target(), target);
        // Listed before any sample is written, so the temporary file has to come from Open itself.
        std::vector<std::string> entries = FolderEntries(dir.Path());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(IsTemporaryName(entries[0], "take.wav")) << entries[0];

        // Written as they come: the file holds most of 4 MB before anything is finished.
        ASSERT_TRUE(WriteSignal(*output, 2, 1000000, 4096, &reason)) << reason;
        // 1000000 frames of 4 bytes are 4000000 bytes. The lower bound leaves about half a
        // megabyte for samples a writer may still hold in its buffers before Commit.
        EXPECT_GT(fs::file_size(dir.File(entries[0])), 3500000u);
        EXPECT_FALSE(fs::exists(target));

        ASSERT_TRUE(output->Commit(&reason)) << reason;
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"take.wav"});
        EXPECT_EQ(ReadWav(target).DataBytes, 4000000u);
        // A finished output takes nothing more.
        const double frame[2] = {0, 0};
        // Both calls after the Commit must fail, and the finished file must stay in place: a
        // second Commit has no temporary file left to rename.
        EXPECT_FALSE(output->Write(frame, 1, &reason));
        EXPECT_EQ(reason, "cannot write '" + target + "': the output was finished already");
        EXPECT_FALSE(output->Commit(&reason));
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"take.wav"});
    }
}

// Each way of ending without a successful Commit must remove the temporary file and leave the old
// bytes alone.
TEST(OutputTarget, AnOutputNotCommittedLeavesAnExistingTargetAsItWas)
{
    // DiscardThenCommit checks that a Discard is final: the Commit after it has to report failure,
    // not bring the output back.
    enum class End { Discard, Destroyed, DiscardThenCommit };
    for (OutputBackend backend : Backends())
        for (End end : {End::Discard, End::Destroyed, End::DiscardThenCommit}) {
            SCOPED_TRACE(std::string(BackendName(backend)) + ", end " + std::to_string(int(end)));
            testsupport::ScratchDir dir;
            const std::string target = dir.File("keep.wav");
            WriteText(target, "the old take");
            std::string reason;
            auto output = AudioOutput::Open(backend, Stereo(target), &reason);
            ASSERT_TRUE(output) << reason;
            ASSERT_TRUE(WriteSignal(*output, 2, 50000, 1000, &reason)) << reason;
            if (end == End::Destroyed) {
                // Destroys the output while the scratch folder still exists, so what the
                // destructor leaves behind can be seen.
                output.reset();
            } else {
                output->Discard();
                if (end == End::DiscardThenCommit) {
                    EXPECT_FALSE(output->Commit(&reason));
                }
            }
            // In the two Discard cases the output object is still alive here, so the temporary
            // file must have been removed by Discard and not by the destructor.
            EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"keep.wav"});
            EXPECT_EQ(ReadText(target), "the old take");
        }
}

TEST(OutputTarget, ACommitReplacesAnExistingTarget)
{
    for (OutputBackend backend : Backends()) {
        SCOPED_TRACE(BackendName(backend));
        testsupport::ScratchDir dir;
        const std::string target = dir.File("again.wav");
        WriteText(target, "the old take");
#ifndef _WIN32
        // Under the common umask 022 a newly created file would get 0644, so finding 0640 after
        // the Commit shows that the mode was carried over from the replaced file.
        chmod(target.c_str(), 0640);
#endif
        std::string reason;
        auto output = AudioOutput::Open(backend, Stereo(target), &reason);
        ASSERT_TRUE(output) << reason;
        ASSERT_TRUE(WriteSignal(*output, 2, 100, 100, &reason)) << reason;
        ASSERT_TRUE(output->Commit(&reason)) << reason;
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"again.wav"});
        EXPECT_EQ(ReadWav(target).DataBytes, 400u);
#ifndef _WIN32
        struct stat status;
        ASSERT_EQ(stat(target.c_str(), &status), 0);
        // The mask drops the file type bits that st_mode also holds and keeps the permission,
        // setuid, setgid and sticky bits.
        EXPECT_EQ(status.st_mode & 07777, 0640u) << "the replaced file's permissions";
#endif
    }
}

// The refusal must come from Open, with a reason that quotes the path exactly as it was given, and
// without creating anything in the scratch folder or in the folder named as target.
TEST(OutputTarget, ATargetThatIsNotARegularFileIsRefusedAtOpen)
{
    testsupport::ScratchDir dir;
    fs::create_directories(dir.File("folder"));
    struct Case {
        std::string Path;
        std::string Reason;
    };
    // "folder" exists and "new" does not, so for "new/" the trailing slash alone marks the path as
    // a directory, and the wording differs accordingly.
    std::vector<Case> cases = {
        {dir.File("folder"), "'" + dir.File("folder") + "' is a directory; not overwritten"},
        {dir.File("folder") + "/", "'" + dir.File("folder") + "/' is a directory; not overwritten"},
        {dir.File("new") + "/", "'" + dir.File("new") + "/' names a directory; not written"},
    };
#ifndef _WIN32
    // Opening a fifo for writing normally blocks until a reader appears, and none does here, so
    // the kind of file has to be found out before such an open or the test would hang.
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    cases.push_back({dir.File("fifo"), "'" + dir.File("fifo") + "' is a fifo; not overwritten"});
    cases.push_back({"/dev/null", "'/dev/null' is a device; not overwritten"});
    // The link is followed to decide what the target is, yet the message names the link, not the
    // folder behind it.
    ASSERT_EQ(symlink("folder", dir.File("to-folder").c_str()), 0);
    cases.push_back({dir.File("to-folder"), "'" + dir.File("to-folder") + "' is a directory; not overwritten"});
#else
    cases.push_back({"NUL", "'NUL' is a device; not overwritten"});
#endif
    // Taken once all the fixtures are in place, so that any difference later comes from an Open.
    const std::vector<std::string> before = FolderEntries(dir.Path());
    for (const Case& c : cases)
        for (OutputBackend backend : Backends()) {
            SCOPED_TRACE(std::string(BackendName(backend)) + ", " + c.Path);
            std::string reason;
            EXPECT_FALSE(AudioOutput::Open(backend, Stereo(c.Path), &reason));
            EXPECT_EQ(reason, c.Reason);
            EXPECT_EQ(FolderEntries(dir.Path()), before);
            EXPECT_TRUE(FolderEntries(dir.File("folder")).empty());
        }
}

TEST(OutputTarget, ShapesTheHeaderCannotHoldAreRefusedAtOpen)
{
    testsupport::ScratchDir dir;
    const std::string path = dir.File("x.wav");
    struct Case {
        int         Channels;
        uint32_t    Rate;
        Encoding    Samples;
        const char* Problem;
    };
    // The last case overflows the header's 32-bit byte rate: 64 channels of 8 bytes are 512 bytes
    // a frame, and 8500000 * 512 = 4352000000, above 4294967295. The rate itself would fit its own
    // field.
    const Case cases[] = {
        {0, 44100, Encoding::Pcm16, "0 channels (1 to 64 are written)"},
        {65, 44100, Encoding::Pcm16, "65 channels (1 to 64 are written)"},
        {2, 0, Encoding::Pcm16, "a rate of 0 Hz does not fit a WAV header"},
        {64, 8500000, Encoding::Double, "a rate of 8500000 Hz does not fit a WAV header"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(AudioOutput::Open({path, c.Channels, c.Rate, c.Samples}, &reason));
        EXPECT_EQ(reason, "cannot write '" + path + "': " + c.Problem);
    }
    std::string reason;
    // An empty path has nothing to quote, so its reason lacks the usual "cannot write" beginning.
    EXPECT_FALSE(AudioOutput::Open(Stereo(""), &reason));
    EXPECT_EQ(reason, "no output path");
    // Has to come before the successful Open below, which puts a temporary file in this folder.
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
    // The largest shape that fits.
    auto output = AudioOutput::Open({path, 64, 8388607, Encoding::Double}, &reason);
    // 8388607 * 512 = 4294966784 still fits in 32 bits; a rate one higher gives exactly 2^32. The
    // output is never committed, and being declared after the folder it is destroyed before it.
    EXPECT_TRUE(output) << reason;
}

TEST(OutputTarget, AMissingFolderFailsAtOpenWithTheSystemsReason)
{
    testsupport::ScratchDir dir;
    // Cuts the file's path back to the length of the folder's path and goes on through "missing",
    // which is never created, so there is no place for a temporary file either.
    const std::string path = dir.File("x.wav").substr(0, dir.Path().size()) + "/missing/x.wav";
    std::string reason;
    EXPECT_FALSE(AudioOutput::Open(Stereo(path), &reason));
#ifndef _WIN32
    EXPECT_EQ(reason, "cannot write '" + path + "': No such file or directory");
#else
    // The system's text can depend on its language, so only the beginning is compared, and the
    // next check asks that some text follows it.
    EXPECT_EQ(reason.rfind("cannot write '" + path + "': ", 0), 0u) << reason;
    EXPECT_GT(reason.size(), ("cannot write '" + path + "': ").size() + 4) << "the system's own text";
#endif
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

#ifndef _WIN32

// The link stays a link; the file it names gets the samples, also when it does not exist yet.
TEST(OutputTarget, SymbolicLinksAreWrittenThrough)
{
    struct Case {
        const char* What;
        std::vector<std::pair<std::string, std::string>> Links; // link -> its text, made in order
        std::string Written;                                     // where the samples land
        bool        TargetExists;
    };
    // Relative link texts count from the folder the link is in, not from the working directory.
    // With "sub/real.wav" the file written is therefore in another folder than the path given to
    // Open.
    const Case cases[] = {
        {"a link to a file", {{"link.wav", "real.wav"}}, "real.wav", true},
        {"a chain of links", {{"b.wav", "real.wav"}, {"link.wav", "b.wav"}}, "real.wav", true},
        {"a link into a folder", {{"link.wav", "sub/real.wav"}}, "sub/real.wav", true},
        {"a link that names nothing yet", {{"link.wav", "sub/new.wav"}}, "sub/new.wav", false},
    };
    for (OutputBackend backend : Backends())
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(BackendName(backend)) + ", " + c.What);
            testsupport::ScratchDir dir;
            fs::create_directories(dir.File("sub"));
            if (c.TargetExists)
                WriteText(dir.File(c.Written), "old");
            for (const auto& [link, text] : c.Links)
                ASSERT_EQ(symlink(text.c_str(), dir.File(link).c_str()), 0);
            std::string reason;
            auto output = AudioOutput::Open(backend, Stereo(dir.File("link.wav")), &reason);
            ASSERT_TRUE(output) << reason;
            ASSERT_TRUE(WriteSignal(*output, 2, 100, 100, &reason)) << reason;
            ASSERT_TRUE(output->Commit(&reason)) << reason;
            // canonical needs an existing path, so this waits for the Commit. Both sides are
            // resolved because the scratch folder's own path may lead through links.
            EXPECT_EQ(fs::canonical(output->Target()), fs::canonical(dir.File(c.Written)));
            // is_symlink looks at the link itself. A rename onto "link.wav" would have put a
            // regular file in its place.
            EXPECT_TRUE(fs::is_symlink(dir.File("link.wav")));
            EXPECT_EQ(ReadWav(dir.File("link.wav")).DataBytes, 400u);
            EXPECT_EQ(ReadWav(dir.File(c.Written)).DataBytes, 400u);
            // No temporary file stays, here or beside the file written.
            for (const std::string& folder : {dir.Path(), dir.File("sub")})
                for (const std::string& name : FolderEntries(folder))
                    EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
        }
}

// A full disk, as a limit on the file size brings it: the write that fails says why, every later
// call says the same, and nothing is left.
TEST(OutputTarget, AFailingWriteKeepsTheSystemsReasonAndLeavesNothing)
{
    // Lowers the process's file size limit for one scope and restores it, with the signal handler,
    // at the end. The limit holds for every file the process writes, so the scope is kept short.
    struct FileSizeLimit {
        rlimit Saved{};
        void (*SavedHandler)(int) = nullptr;
        explicit FileSizeLimit(rlim_t bytes)
        {
            getrlimit(RLIMIT_FSIZE, &Saved);
            // Passing the limit raises SIGXFSZ, which by default ends the process. With the signal
            // ignored the write fails with EFBIG instead, whose text is "File too large".
            SavedHandler = signal(SIGXFSZ, SIG_IGN);
            rlimit lowered = Saved;
            // Only the soft limit changes; the hard limit stays, so a process without privileges
            // can raise the soft one again.
            lowered.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &lowered);
        }
        ~FileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &Saved);
            signal(SIGXFSZ, SavedHandler);
        }
    };
    for (OutputBackend backend : Backends()) {
        SCOPED_TRACE(BackendName(backend));
        testsupport::ScratchDir dir;
        const std::string target = dir.File("full.wav");
        WriteText(target, "the old take");
        const std::string why = "cannot write '" + target + "': File too large";
        std::string reason;
        {
            // The limit is 1048576 bytes, which the samples alone reach after 262144 of the
            // 1000000 frames. The output is declared after the limit and so is destroyed first,
            // and both are gone before the folder is checked.
            FileSizeLimit limit(1 << 20);
            auto output = AudioOutput::Open(backend, Stereo(target), &reason);
            ASSERT_TRUE(output) << reason;
            EXPECT_FALSE(WriteSignal(*output, 2, 1000000, 4096, &reason));
            EXPECT_EQ(reason, why);
            const double frame[2] = {0, 0};
            // One more frame must fail with the first failure's reason, not with one of its own
            // such as "finished already".
            EXPECT_FALSE(output->Write(frame, 1, &reason));
            EXPECT_EQ(reason, why);
            EXPECT_FALSE(output->Commit(&reason));
            EXPECT_EQ(reason, why);
        }
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"full.wav"});
        EXPECT_EQ(ReadText(target), "the old take");
    }
}

// A folder the user may not write in, and a file the user may not write: refused at Open, as a
// shell's redirection would refuse them. As root, a child process gives its rights up first.
TEST(OutputTarget, WhatTheUserMayNotWriteIsRefusedAtOpenWithPermissionDenied)
{
    testsupport::ScratchDir dir;
    const std::string locked = dir.File("locked");
    const std::string open = dir.File("open");
    fs::create_directories(locked);
    fs::create_directories(open);
    chmod(locked.c_str(), 0555);
    // chmod is not subject to the umask, so a child that has become another user can create its
    // file here.
    chmod(open.c_str(), 0777);
    struct Case {
        std::string Path;
        bool        ReadOnlyFile; // made by the child before it opens it
    };
    const Case cases[] = {{locked + "/x.wav", false}, {open + "/read-only.wav", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            // Root passes permission checks regardless of the mode bits, so nothing would be
            // refused. The group is changed before the user, because after setuid the process may
            // no longer change its group.
            if (geteuid() == 0) {
                const passwd* nobody = getpwnam("nobody");
                if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                    _exit(2);
            }
            // The folder is writable, so a rename over this file would succeed; the refusal has to
            // come from the file's own mode.
            if (c.ReadOnlyFile) {
                WriteText(c.Path, "old");
                chmod(c.Path.c_str(), 0444);
            }
            std::string reason;
            const bool opened = AudioOutput::Open(Stereo(c.Path), &reason) != nullptr;
            (void)!write(pipeEnds[1], reason.data(), reason.size());
            // _exit ends the child without running destructors or exit handlers copied from the
            // test process. Status 0 means refused as expected, 1 that the output opened, 2 that
            // the rights could not be given up.
            _exit(opened ? 1 : 0);
        }
        // Without this the parent would itself hold a write end open, and the read loop below
        // would never see the end of the pipe.
        close(pipeEnds[1]);
        std::string reason;
        char buffer[512];
        // Reads to the end before waiting, so the child cannot be stuck on a full pipe while the
        // parent waits for it.
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            reason.append(buffer, size_t(n));
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2) << "the child could not give its rights up";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the output opened";
        EXPECT_EQ(reason, "cannot write '" + c.Path + "': Permission denied");
        // The locked folder must still be empty, and the open one must hold just the child's file,
        // with no temporary file beside it.
        const std::vector<std::string> left = FolderEntries(c.ReadOnlyFile ? open : locked);
        EXPECT_EQ(left, c.ReadOnlyFile ? std::vector<std::string>{"read-only.wav"} : std::vector<std::string>{});
        if (c.ReadOnlyFile) {
            EXPECT_EQ(ReadText(c.Path), "old");
        }
    }
    chmod(locked.c_str(), 0755);
}

#else

TEST(OutputTarget, AReadOnlyFileIsRefusedAtOpen)
{
    testsupport::ScratchDir dir;
    const std::string path = dir.File("read-only.wav");
    WriteText(path, "old");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string reason;
    EXPECT_FALSE(AudioOutput::Open(Stereo(path), &reason));
    EXPECT_EQ(reason.rfind("cannot write '" + path + "': ", 0), 0u) << reason;
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"read-only.wav"});
    // Windows refuses to delete a file with the read-only attribute, so it is cleared before the
    // scratch folder goes out of scope.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadText(path), "old");
}

#endif

} // namespace
