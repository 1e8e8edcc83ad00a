// The troubleshooting table of docs/user-guide.md names messages the tool really prints: each one is
// provoked here, through the executable, with a small file that earns it. A row without a case
// here, or a case whose message left the table, fails.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HelperProcess.h"
#include "support/ScratchDir.h"
#include "support/WavBuilder.h"

using ::testing::HasSubstr;

namespace {

// Takes the file byte for byte, with no newline translation. A file that does not open gives an
// empty string, in which no message is found.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The messages in the first column of the troubleshooting table, as written between backticks.
std::vector<std::string> TableMessages(const std::string& guide)
{
    std::vector<std::string> messages;
    std::istringstream lines(guide.substr(guide.find("## Troubleshooting")));
    for (std::string line; std::getline(lines, line);) {
        // Only rows whose first cell opens with a backtick count. The scan runs to the end of the
        // guide, so a later table with rows of this shape would be taken in too.
        if (line.rfind("| `", 0) != 0)
            continue;
        // The message starts at index 3, after bar, space and backtick. For the row of "truncated"
        // the closing backtick is at 12, and 12 - 3 gives its 9 characters.
        const size_t end = line.find('`', 3);
        if (end != std::string::npos)
            messages.push_back(line.substr(3, end - 3));
    }
    return messages;
}

// One scratch folder serves the whole test, so cases share file names: two of them write different
// bytes to junk.wav. Each case therefore writes its own input just before its run.
class UserGuide : public ::testing::Test {
protected:
    // All the tool said, standard output and standard error, with the exit status.
    std::string Run(const std::vector<std::string>& args)
    {
        // Standard error goes to a file, which leaves a single pipe to drain: the host cannot
        // block on a second one while its standard output is read.
        outputtest::HelperProcess host("tessaron-host", args, outputtest::HelperProcess::ErrorTo{Dir.File("stderr.txt")});
        std::string said = host.Read(size_t(-1));
        // Comes before the error file is read, so that the host has written all it will.
        host.Wait();
        return said + ReadText(Dir.File("stderr.txt"));
    }
    // Returns the full path, so a call can stand in an argument list and the file is there before
    // the host starts.
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        testsupport::WriteBytes(Dir.File(name), bytes);
        return Dir.File(name);
    }
    std::string Wav(const std::string& name, uint16_t channels, uint16_t bits, size_t frames = 100)
    {
        // Multiplied first and divided by 8 last: 100 frames of 2 channels at 24 bits make 600
        // bytes.
        const std::vector<uint8_t> samples(frames * channels * bits / 8, 0x11);
        return File(name, testsupport::Riff({testsupport::Chunk("fmt ", testsupport::FormatBody(channels, 8000, bits)),
                                             testsupport::Chunk("data", samples)}));
    }
    std::string Out() const { return Dir.File("out.wav"); }

    testsupport::ScratchDir Dir;
};

// Checks both ways: each row needs a case whose output contains its message, and each case needs a
// row. The runs follow the order of the table, not that of the map.
TEST_F(UserGuide, EveryMessageOfTheTroubleshootingTableIsOneTheToolPrints)
{
    const std::vector<std::string> table = TableMessages(ReadText(TESSARON_USER_GUIDE));
    // With too few rows this stops at once, where the closing loop would report case after case as
    // gone from the table.
    ASSERT_GE(table.size(), 10u) << "the table was not found";

    const std::vector<uint8_t> raw(400, 0x22);
    // Keyed by the exact text between the backticks. The values are functions, so building the map
    // starts no host; a case runs when its row is reached.
    const std::map<std::string, std::function<std::string()>> cases = {
        {"does not play", [&] { return Run({"info", File("junk.wav", {'n', 'o', 'p', 'e'})}); }},
        {"the plug-in plays WAV data of 16-bit samples only", [&] { return Run({"render", Wav("w24.wav", 2, 24), "-o", Out()}); }},
        {"the plug-in plays at most 8 channels", [&] { return Run({"render", Wav("w10.wav", 10, 16), "-o", Out()}); }},
        {"is not a WAV file the plug-in reads", [&] { return Run({"render", File("junk.wav", {'n', 'o'}), "-o", Out()}); }},
        {"truncated",
         [&] {
             std::vector<uint8_t> cut = testsupport::Riff({testsupport::Chunk("fmt ", testsupport::FormatBody(1, 8000, 16)),
                                                           testsupport::Chunk("data", std::vector<uint8_t>(400, 0x11))});
             // Cut after building, so the headers still announce 400 bytes of samples while 200
             // are left.
             cut.resize(cut.size() - 200);
             return Run({"info", File("cut.wav", cut)});
         }},
        {"big-endian RIFX",
         [&] {
             return Run({"info", File("be.wav", {'R', 'I', 'F', 'X', 0, 0, 0, 28, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0, 0, 0, 16,
                                                 0, 1, 0, 1, 0, 0, 0x1F, 0x40, 0, 0, 0x3E, 0x80, 0, 2, 0, 16})});
         }},
        {"the plug-in's extensions are case-sensitive", [&] { return Run({"render", Wav("CAPS.WAV", 1, 16), "-o", Out()}); }},
        {"files only by the extension", [&] { return Run({"render", File("take.raw", raw), "-t", "i16", "-o", Out()}); }},
        {"the plug-in knows no type by the extension", [&] { return Run({"render", File("take.raw", raw), "-o", Out()}); }},
        {"has no extension to tell its type by", [&] { return Run({"render", File("take", raw), "-o", Out()}); }},
        {"cannot read", [&] { return Run({"render", Dir.File("missing.i16"), "-o", Out()}); }},
        {"holds no complete frame to play", [&] { return Run({"render", File("empty.i16", {}), "-o", Out()}); }},
        {"the file shrank while playing",
         [&] {
             // 16000 mono frames at 8000 Hz last two seconds and take 32000 bytes; paced by
             // --speed 1, they leave time to cut the file during playback.
             const std::string wav = Wav("long.wav", 1, 16, 8000 * 2);
             auto entries = [&] { return std::distance(std::filesystem::directory_iterator(Dir.Path()), {}); };
             // Counted rather than assumed, as the folder holds the input and whatever earlier
             // cases left.
             const auto before = entries();
             outputtest::HelperProcess host("tessaron-host", {"render", wav, "--speed", "1", "-o", Out()},
                                            outputtest::HelperProcess::ErrorTo{Dir.File("stderr.txt")});
             // Playing once the output's temporary file is there.
             const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
             while (entries() <= before && std::chrono::steady_clock::now() < until)
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             // Leaves less than a thirtieth of the file, so the host runs out of samples it had
             // counted on.
             std::filesystem::resize_file(wav, 1000);
             host.Wait();
             return ReadText(Dir.File("stderr.txt"));
         }},
        {"warning: clipped",
         [&] { return Run({"render", File("loud.i32", std::vector<uint8_t>(400, 0x7F)), "-o", Out()}); }},
        {"--rate is for raw files", [&] { return Run({"render", Wav("rate.wav", 1, 16), "-r", "48000", "-o", Out()}); }},
        {"this build writes no files ending in", [&] { return Run({"render", Wav("a.wav", 1, 16), "-o", Dir.File("a.mp3")}); }},
        {"FLAC holds integer samples of 16 or 24 bits",
         [&] { return Run({"render", Wav("a.wav", 1, 16), "-b", "32", "-o", Dir.File("a.flac")}); }},
        {"is a directory; not overwritten", [&] { return Run({"render", Wav("a.wav", 1, 16), "-o", Dir.Path()}); }},
        {"is not a finite number", [&] { return Run({"render", Wav("a.wav", 1, 16), "--speed", "nan", "-o", Out()}); }},
        {"cannot write standard output",
         [&] {
             // 8 MiB of samples are far more than a pipe holds, so the host is still writing after
             // the first 100 bytes are read.
             outputtest::HelperProcess host("tessaron-host", {"render", File("long.i16", std::vector<uint8_t>(8 << 20, 1)), "-o", "-"},
                                            outputtest::HelperProcess::ErrorTo{Dir.File("stderr.txt")});
             host.Read(100);
             // Must precede Wait: with the read end open but unread, the host would stay blocked
             // on the full pipe and never exit.
             host.CloseReadEnd();
             host.Wait();
             return ReadText(Dir.File("stderr.txt"));
         }},
        {"cannot load", [&] { return Run({"render", Wav("a.wav", 1, 16), "--module", Dir.File("none.so"), "-o", Out()}); }},
        {"no answer from the JACK server",
         [&] { return Run({"jack", Wav("a.wav", 1, 16), "--server", "tessaron-guide-no-such-server"}); }},
    };
    std::set<std::string> inTable;
    for (const std::string& message : table) {
        SCOPED_TRACE(message);
        inTable.insert(message);
        const auto provoke = cases.find(message);
        // Ends the test at the first row without a case, before the end iterator could be
        // dereferenced below.
        ASSERT_NE(provoke, cases.end()) << "no case provokes it";
        // A substring is enough, since the tool may print a path or other detail around the
        // message.
        EXPECT_THAT(provoke->second(), HasSubstr(message));
    }
    // Reached only when every row had a case; it finds the cases no row asked for.
    for (const auto& [message, provoke] : cases)
        EXPECT_TRUE(inTable.count(message)) << "'" << message << "' left the table";
}

} // namespace
