// File types, the WAV reader's header walk and end-of-data rule, and probing a file's shape.

#include <cstring>

#include <gtest/gtest.h>

#include "StreamHost.h"

namespace streamtest {
namespace {

TEST(FileTypes, ExtensionsAreComparedByteForByte)
{
    struct Case { int32_t type; const char* extension; bool accepted; };
    const Case cases[] = {
        {Wave16, ".wav", true},     {Wave16, ".WAV", false},   {Wave16, ".Wav", false},
        {Wave16, "wav", false},     {Wave16, ".wave", false},  {Integer8, ".i08", true},
        {Integer8, ".i8", false},   {Integer16, ".i16", true}, {Integer16, ".I16", false},
        {Integer32, ".i32", true},  {Float32, ".f32", true},   {Float64, ".f64", true},
        {Float64, ".flt", true},    {Float64, ".dat", true},   {Float32, ".flt", false},
        {Integer16, ".wav", false}, {6, ".wav", false},        {-1, ".i16", false},
        {Float64, "", false},       {Float64, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileTypeAcceptsExtension(c.type, c.extension), c.accepted)
            << "type " << c.type << " " << (c.extension ? c.extension : "(null)");

    const char* own[] = {"wav", "i08", "i16", "i32", "f32", "f64"};
    for (int32_t type = 0; type < kFileTypeCount; ++type)
        EXPECT_STREQ(FileTypeExtension(type), own[type]);
    EXPECT_STREQ(FileTypeExtension(6), "");
    EXPECT_STREQ(FileTypeExtension(-1), "");
}

// A reader's result on a header, with the fields that matter when it is taken, or the reason it
// is refused.
struct HeaderCase {
    const char* name;
    Bytes file;
    int result;
    uint16_t channels;
    uint32_t rate;
    uint32_t dataOffset;
    uint64_t dataSize;
    const char* refusal; // "" when taken
};

std::vector<HeaderCase> HeaderCases()
{
    const Bytes fmt2 = Chunk("fmt ", FormatBody(2, 8000, 16));
    const Bytes data8 = Chunk("data", Bytes(8, 0x22));
    const Bytes pad{0};
    std::vector<HeaderCase> cases;
    cases.push_back({"canonical", Riff({fmt2, data8}), 0, 2, 8000, 44, 8, ""});
    // Chunks are found by their id, behind any other.
    cases.push_back({"JUNK first", Riff({Chunk("JUNK", Bytes(28, 0)), fmt2, data8}), 0, 2, 8000, 80, 8, ""});
    {
        Bytes list = FormatBody(3, 11025, 16); // a LIST whose body would pass for a format
        list.resize(20, 0);
        cases.push_back({"LIST first", Riff({Chunk("LIST", list), Chunk("fmt ", FormatBody(1, 22050, 16)), data8}),
                         0, 1, 22050, 72, 8, ""});
    }
    cases.push_back({"fact between", Riff({fmt2, Chunk("fact", Bytes(4, 1)), data8}), 0, 2, 8000, 56, 8, ""});
    // An odd chunk is followed by its pad byte; a writer that left the pad out is still read.
    cases.push_back({"odd chunk, padded", Riff({fmt2, Chunk("bext", Bytes(3, 0x33)), pad, data8}), 0, 2, 8000, 56, 8, ""});
    cases.push_back({"odd chunk, pad left out", Riff({fmt2, Chunk("bext", Bytes(3, 0x33)), data8}), 0, 2, 8000, 55, 8, ""});
    cases.push_back({"odd chunks, padded, unknown ids",
                     Riff({Chunk("abcd", Bytes(5, 0x20)), pad, fmt2, Chunk("wxyz", Bytes(1, 0x41)), pad, data8}),
                     0, 2, 8000, 68, 8, ""});
    // Where the padded position also looks like a chunk ("ata" and the size's low byte, 'B',
    // with a size that fits), the known id at the unpadded one wins.
    cases.push_back({"pad left out, a look-alike behind",
                     Riff({fmt2, Chunk("odd ", Bytes(3, 0x33)), Chunk("data", Bytes(0x142, 0))}), 0, 2, 8000, 55, 0x142, ""});
    cases.push_back({"odd format chunk, padded",
                     Riff({Chunk("fmt ", [] { Bytes b = FormatBody(2, 8000, 16); b.push_back(7); return b; }()), pad, data8}),
                     0, 2, 8000, 46, 8, ""});
    // The one guard a walk needs at the end: a header that ends exactly there is whole.
    cases.push_back({"empty data chunk ends the file", Riff({fmt2, Chunk("data", {})}), 0, 2, 8000, 44, 0, ""});
    // A data chunk whose stated size runs past the end is taken as stated; one whose header left
    // the size open (a streamed header) runs to the end of the file.
    cases.push_back({"data size beyond end", Riff({fmt2, Chunk("data", Bytes(8, 0), 1000)}), 0, 2, 8000, 44, 1000, ""});
    cases.push_back({"data size unstated", Riff({fmt2, Chunk("data", Bytes(12, 0), 0xFFFFFFFFu)}), 0, 2, 8000, 44, 12, ""});
    // RF64 and BW64: sizes from ds64, 64 bits wide.
    const uint64_t huge = (uint64_t(6) << 30) + 4;
    cases.push_back({"RF64", WideRiff("RF64", {Chunk("ds64", Ds64Body(huge + 72, huge, huge / 4)), fmt2,
                                               Chunk("data", Bytes(8, 0), 0xFFFFFFFFu)}), 0, 2, 8000, 80, huge, ""});
    cases.push_back({"BW64, JUNK ahead of ds64", WideRiff("BW64", {Chunk("JUNK", Bytes(4, 0)),
                                                                   Chunk("ds64", Ds64Body(84, 8, 2)), fmt2,
                                                                   Chunk("data", Bytes(8, 0), 0xFFFFFFFFu)}),
                     0, 2, 8000, 92, 8, ""});
    // A 64-bit size beyond any file: bounded, so that the data's end stays a file position.
    cases.push_back({"RF64 claiming nearly 2^64 bytes",
                     WideRiff("RF64", {Chunk("ds64", Ds64Body(0, 0xFFFFFFF6000000F0ull, 0)), fmt2,
                                       Chunk("data", Bytes(8, 0), 0xFFFFFFFFu)}),
                     0, 2, 8000, 80, uint64_t(INT64_MAX) - 80, ""});
    cases.push_back({"RF64 with a 32-bit data size", WideRiff("RF64", {Chunk("ds64", Ds64Body(0, 0, 0)), fmt2, data8}),
                     0, 2, 8000, 80, 8, ""});
    cases.push_back({"RF64 without ds64", WideRiff("RF64", {fmt2, Chunk("data", Bytes(8, 0), 0xFFFFFFFFu)}),
                     -1, 0, 0, 0, 0, "RF64 without its \"ds64\" chunk"});
    // What the walk refuses, and why.
    cases.push_back({"format after the data", Riff({data8, fmt2}), -1, 0, 0, 0, 0, "no \"fmt \" chunk before the data"});
    cases.push_back({"format below 16 bytes", Riff({Chunk("fmt ", Bytes(14, 1)), data8}), -1, 0, 0, 0, 0,
                     "a \"fmt \" chunk shorter than 16 bytes"});
    // Sizes that a signed walk would take as steps back (onto the same chunk, or the one before):
    // unsigned, they point beyond the end, and the walk ends there.
    cases.push_back({"size 0xFFFFFFF8", Riff({fmt2, Chunk("JUNK", {}, 0xFFFFFFF8u), data8}), -1, 0, 0, 0, 0, "no \"data\" chunk"});
    cases.push_back({"size 0xFFFFFFF0",
                     Riff({fmt2, Chunk("JUNK", Bytes(8, 0)), Chunk("PAD ", {}, 0xFFFFFFF0u), data8}), -1, 0, 0, 0, 0,
                     "no \"data\" chunk"});
    cases.push_back({"first size 0xFFFFFFFF", Riff({Chunk("fmt ", FormatBody(2, 8000, 16), 0xFFFFFFFFu), data8}),
                     -1, 0, 0, 0, 0, "no \"data\" chunk"});
    cases.push_back({"no data chunk", Riff({fmt2, Chunk("LIST", Bytes(10, 0))}), -1, 0, 0, 0, 0, "no \"data\" chunk"});
    {
        Bytes cut = Riff({fmt2, data8});
        cut.resize(40); // inside the data chunk's header
        cases.push_back({"cut in data header", cut, -1, 0, 0, 0, 0, "no \"data\" chunk"});
    }
    {
        Bytes riffx = Riff({fmt2, data8});
        riffx[3] = 'X';
        cases.push_back({"RIFX", riffx, -1, 0, 0, 0, 0, "big-endian RIFX"});
        Bytes wavx = Riff({fmt2, data8});
        wavx[11] = 'X';
        cases.push_back({"not WAVE", wavx, -1, 0, 0, 0, 0, "RIFF of another form than WAVE"});
        Bytes aiff = Riff({fmt2, data8});
        std::memcpy(aiff.data(), "FORM", 4);
        std::memcpy(aiff.data() + 8, "AIFF", 4);
        cases.push_back({"AIFF", aiff, -1, 0, 0, 0, 0, "AIFF"});
    }
    cases.push_back({"FLAC", Bytes{'f', 'L', 'a', 'C', 0, 0, 0, 34, 1, 2, 3, 4, 5, 6}, -1, 0, 0, 0, 0, "FLAC"});
    cases.push_back({"text", Bytes(64, 'x'), -1, 0, 0, 0, 0, "no RIFF header"});
    cases.push_back({"shorter than a header", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, -1, 0, 0, 0, 0,
                     "shorter than a RIFF header"});
    cases.push_back({"empty", Bytes{}, -1, 0, 0, 0, 0, "shorter than a RIFF header"});
    return cases;
}

TEST(WavHeader, ChunkWalk)
{
    const std::string dir = RunningTestDir();
    for (const HeaderCase& c : HeaderCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "case.wav";
        WriteFileBytes(path, c.file);
        WavClass reader;
        WavInfo info;
        info.Channels = 77; // a failed read leaves the caller's record as it was
        ASSERT_EQ(reader.Open(path.c_str(), info), c.result);
        EXPECT_EQ(reader.IsOpen, c.result == 0);
        EXPECT_EQ(reader.File.IsOpen(), c.result == 0);
        EXPECT_STREQ(WavRefusalText(reader.Layout), c.refusal);
        if (c.result == 0) {
            EXPECT_EQ(info.Channels, c.channels);
            EXPECT_EQ(info.SampleRate, c.rate);
            EXPECT_EQ(info.BitsPerSample, 16);
            EXPECT_EQ(info.DataOffset, c.dataOffset);
            EXPECT_EQ(info.DataSize, c.dataSize);
            EXPECT_EQ(reader.Info.DataOffset, c.dataOffset);
            EXPECT_EQ(reader.BytesPerSample, 2);
            EXPECT_EQ(reader.Position(), int64_t(c.dataOffset)) << "ready at the first sample";
        } else {
            EXPECT_EQ(info.Channels, 77);
        }
        reader.Close();
    }
}

TEST(WavHeader, SoxExtensibleFormatChunkIsSkipped)
{
    // Six channels: sox writes a 40-byte extensible format chunk and a "fact" chunk.
    WavClass reader;
    WavInfo info;
    ASSERT_EQ(reader.Open(FixturePath("wav_6ch_1000.wav").c_str(), info), 0);
    EXPECT_EQ(info.FormatTag, 0xFFFE);
    EXPECT_EQ(info.Channels, 6);
    EXPECT_EQ(info.SampleRate, 8000u);
    EXPECT_EQ(info.DataOffset, 80u);
    EXPECT_EQ(info.DataSize, 12000u);
    reader.Close();
}

TEST(WavHeader, OtherSampleWidthsAreRefusedButTheirHeaderIsRead)
{
    const std::string dir = RunningTestDir();
    for (uint16_t bits : {8, 24, 32}) {
        const std::string path = dir + "wide.wav";
        WriteFileBytes(path, Riff({Chunk("fmt ", FormatBody(2, 8000, bits)), Chunk("data", Bytes(12, 0))}));
        WavClass reader;
        WavInfo info;
        EXPECT_EQ(reader.Open(path.c_str(), info), -1);
        EXPECT_FALSE(reader.IsOpen);
        EXPECT_FALSE(reader.File.IsOpen());
        EXPECT_EQ(info.BitsPerSample, bits); // the probe reports the width that made it fail
    }
    WavClass reader;
    WavInfo info;
    EXPECT_EQ(reader.Open((dir + "missing.wav").c_str(), info), -1);
}

TEST(WavReadBlock, EndOfDataRule)
{
    const std::string dir = RunningTestDir();
    // Four mono samples; the data chunk ends the file.
    const std::string ending = dir + "ending.wav";
    WriteFileBytes(ending, SimpleWav(1, 8000, {1, 2, 3, 4}));
    WavClass reader;
    WavInfo info;
    ASSERT_EQ(reader.Open(ending.c_str(), info), 0);
    int16_t buffer[4];
    const auto fill = [&buffer] { std::fill(std::begin(buffer), std::end(buffer), int16_t(0x5555)); };

    fill();
    EXPECT_EQ(reader.ReadBlock(buffer, 0), 0); // nothing asked: untouched
    EXPECT_EQ(buffer[0], 0x5555);
    EXPECT_EQ(reader.ReadBlock(buffer, 4), 8); // exactly to the end: all of it, no end state yet
    EXPECT_EQ(buffer[3], 4);
    EXPECT_FALSE(reader.AtEnd());
    fill();
    EXPECT_EQ(reader.ReadBlock(buffer, 4), 0); // reads nothing, meets the end, leaves the buffer
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(buffer[0], 0x5555);
    EXPECT_EQ(reader.ReadBlock(buffer, 0), 0);
    EXPECT_EQ(buffer[0], 0x5555);
    EXPECT_EQ(reader.ReadBlock(buffer, 4), 0); // from then on: zeros
    for (int16_t s : buffer)
        EXPECT_EQ(s, 0);
    EXPECT_EQ(reader.Rewind(), 0); // back at the first sample, end state cleared
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.Position(), 44);
    EXPECT_EQ(reader.ReadBlock(buffer, 2), 4);
    EXPECT_EQ(buffer[1], 2);
    reader.Close();

    // Four samples, then a LIST chunk of 8 bytes: the end of the data is the end of the sound, as
    // if the data chunk ended the file.
    const std::string trailing = dir + "trailing.wav";
    WriteFileBytes(trailing, Riff({Chunk("fmt ", FormatBody(1, 8000, 16)), Chunk("data", Samples16({1, 2, 3, 4})),
                                   Chunk("LIST", Bytes(8, 0x7F))}));
    ASSERT_EQ(reader.Open(trailing.c_str(), info), 0);
    EXPECT_EQ(reader.ReadBlock(buffer, 3), 6);
    fill();
    EXPECT_EQ(reader.ReadBlock(buffer, 3), 2); // the last sample of the data, and the end met
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[1], 0x5555) << "the rest as the caller had it, as at the end of a file";
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.Position(), 52) << "nothing of the LIST chunk was read";
    EXPECT_EQ(reader.ReadBlock(buffer, 3), 0); // from then on: zeros
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(reader.Rewind(), 0);
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.ReadBlock(buffer, 4), 8); // exactly to the end of the data: no end yet
    EXPECT_FALSE(reader.AtEnd());
    fill();
    EXPECT_EQ(reader.ReadBlock(buffer, 4), 0); // reads nothing, meets the end, leaves the buffer
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(buffer[0], 0x5555);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen);

    // Samples taken straight from the file's buffer (the header read has filled it with this short
    // file): only a block that ends within the data; any other is left to ReadBlock, untouched.
    char fileBuffer[256];
    ASSERT_EQ(reader.Open(trailing.c_str(), info, fileBuffer, sizeof fileBuffer), 0);
    const uint8_t* taken = reader.TakeBlock(3);
    ASSERT_NE(taken, nullptr);
    int16_t first[3];
    std::memcpy(first, taken, sizeof first);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[2], 3);
    EXPECT_EQ(reader.Position(), 50);
    EXPECT_EQ(reader.TakeBlock(2), nullptr) << "would run into the LIST chunk";
    EXPECT_EQ(reader.Position(), 50);
    taken = reader.TakeBlock(1);
    ASSERT_NE(taken, nullptr) << "ends exactly at the end of the data";
    EXPECT_EQ(taken[0], 4);
    EXPECT_EQ(reader.TakeBlock(1), nullptr);
    EXPECT_EQ(reader.ReadBlock(buffer, 3), 0); // the end of the data, met as ever
    EXPECT_TRUE(reader.AtEnd());
    reader.Close();
    EXPECT_EQ(reader.TakeBlock(1), nullptr);
}

TEST(ProbeFile, ReportsTheShapeUnderTheSelectedType)
{
    const std::string dir = RunningTestDir();
    const std::string eightBit = dir + "eight.wav";
    WriteFileBytes(eightBit, Riff({Chunk("fmt ", FormatBody(3, 8000, 8)), Chunk("data", Bytes(9, 0x80))}));
    const std::string stereo = FixturePath("wav_stereo_1000.wav");

    struct Case { std::string path; int32_t selType; int32_t selChannels; FileProbe expected; };
    const Case cases[] = {
        {"", 0, 1, {-1, 0, 0, 0}},
        {"", 3, 4, {-1, 0, 0, 0}},
        {stereo, 0, 5, {0, 2, 44, 2}},
        {FixturePath("wav_6ch_1000.wav"), 0, 1, {0, 2, 80, 6}},
        {eightBit, 0, 1, {0, 1, 44, 3}},
        {dir + "missing.wav", 0, 1, {0, 0, 0, 0}},
        // Names the WAV reader would not open are not opened: a mono 16-bit shape.
        {dir + "LOUD.WAV", 0, 4, {0, 2, 0, 1}},
        {stereo + ".i16", 0, 4, {0, 2, 0, 1}},
        // Raw types need no file at all.
        {dir + "none.i08", 1, 3, {1, 1, 0, 3}},
        {dir + "none.i16", 2, 8, {2, 2, 0, 8}},
        {dir + "none.i32", 3, 1, {3, 4, 0, 1}},
        {dir + "none.f32", 4, 2, {4, 4, 0, 2}},
        {stereo, 5, 2, {5, 8, 0, 2}},
        {stereo, 6, 2, {6, 0, 0, 0}},
        {stereo, -2, 2, {-2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " as type " + std::to_string(c.selType));
        StreamHost host;
        host.Plug().SelType = c.selType;
        host.Plug().SelChannels = c.selChannels;
        WavInfo info;
        info.SampleRate = 12345;
        const FileProbe probe = host.Plug().ProbeFile(c.path.c_str(), &info);
        EXPECT_EQ(probe.Type, c.expected.Type);
        EXPECT_EQ(probe.SampleBytes, c.expected.SampleBytes);
        EXPECT_EQ(probe.DataStart, c.expected.DataStart);
        EXPECT_EQ(probe.Channels, c.expected.Channels);
        if (c.path == stereo && c.selType == 0) {
            EXPECT_EQ(info.SampleRate, 8000u);
        }
        if (c.path == dir + "missing.wav") {
            EXPECT_EQ(info.SampleRate, 0u); // no header: taken as all zeros
        }
        // Nothing the probe opened outlives it.
        EXPECT_EQ(host.Plug().Stream.OpenFile(), nullptr);
    }
}

} // namespace
} // namespace streamtest
