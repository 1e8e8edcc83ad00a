// File types, the WAV reader's header walk and end-of-data rule, and probing a file's shape.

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

// A reader's result on a header, with the fields that matter when it is taken.
struct HeaderCase {
    const char* name;
    Bytes file;
    int result;
    uint16_t channels;
    uint32_t rate;
    uint32_t dataOffset;
    uint32_t dataSize;
};

std::vector<HeaderCase> HeaderCases()
{
    const Bytes fmt2 = Chunk("fmt ", FormatBody(2, 8000, 16));
    const Bytes data8 = Chunk("data", Bytes(8, 0x22));
    std::vector<HeaderCase> cases;
    cases.push_back({"canonical", Riff({fmt2, data8}), 0, 2, 8000, 44, 8});
    // The first chunk is the format chunk whatever it is called: a LIST first is read as one.
    {
        Bytes list = FormatBody(3, 11025, 16);
        list.resize(20, 0);
        cases.push_back({"list first", Riff({Chunk("LIST", list), data8}), 0, 3, 11025, 48, 8});
    }
    // An odd chunk is skipped by its size alone: the next header starts right after its body.
    cases.push_back({"odd chunk", Riff({fmt2, Chunk("junk", Bytes(3, 0x33)), data8}), 0, 2, 8000, 55, 8});
    // A first chunk stated below 16 bytes: the walk goes on 20 + size from the start, inside
    // the format fields (here the tag and channels read as an identifier, the rate as a size
    // that lands on the data chunk at 44, behind a chunk at 36 that would lead astray).
    {
        Bytes file;
        PutId(file, "RIFF");
        Put32(file, 0);
        PutId(file, "WAVE");
        PutId(file, "fmt ");
        Put32(file, 0);
        const Bytes format = FormatBody(1, 16, 16);
        file.insert(file.end(), format.begin(), format.end());
        const Bytes astray = Chunk("JUNK", {}, 0xFFFFFF00u);
        file.insert(file.end(), astray.begin(), astray.end());
        const Bytes data = Chunk("data", Bytes(4, 0x44));
        file.insert(file.end(), data.begin(), data.end());
        cases.push_back({"first chunk below 16", file, 0, 1, 16, 52, 4});
    }
    // Sizes that a signed walk would take as steps back (onto the same chunk, or the one before):
    // unsigned, they point beyond the end, and the walk ends there.
    cases.push_back({"size 0xFFFFFFF8", Riff({fmt2, Chunk("JUNK", {}, 0xFFFFFFF8u), data8}), -1, 0, 0, 0, 0});
    cases.push_back({"size 0xFFFFFFF0",
                     Riff({fmt2, Chunk("JUNK", Bytes(8, 0)), Chunk("PAD ", {}, 0xFFFFFFF0u), data8}), -1, 0, 0, 0, 0});
    cases.push_back({"first size 0xFFFFFFFF", Riff({Chunk("fmt ", FormatBody(2, 8000, 16), 0xFFFFFFFFu), data8}),
                     -1, 0, 0, 0, 0});
    // A data chunk whose stated size runs past the end is taken as stated.
    cases.push_back({"data size beyond end", Riff({fmt2, Chunk("data", Bytes(8, 0), 1000)}), 0, 2, 8000, 44, 1000});
    cases.push_back({"no data chunk", Riff({fmt2, Chunk("LIST", Bytes(10, 0))}), -1, 0, 0, 0, 0});
    {
        Bytes cut = Riff({fmt2, data8});
        cut.resize(40); // inside the data chunk's header
        cases.push_back({"cut in data header", cut, -1, 0, 0, 0, 0});
    }
    {
        Bytes riffx = Riff({fmt2, data8});
        riffx[3] = 'X';
        cases.push_back({"not RIFF", riffx, -1, 0, 0, 0, 0});
        Bytes wavx = Riff({fmt2, data8});
        wavx[11] = 'X';
        cases.push_back({"not WAVE", wavx, -1, 0, 0, 0, 0});
    }
    cases.push_back({"shorter than a header", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, -1, 0, 0, 0, 0});
    cases.push_back({"empty", Bytes{}, -1, 0, 0, 0, 0});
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
        if (c.result == 0) {
            EXPECT_EQ(info.Channels, c.channels);
            EXPECT_EQ(info.SampleRate, c.rate);
            EXPECT_EQ(info.BitsPerSample, 16);
            EXPECT_EQ(info.DataOffset, c.dataOffset);
            EXPECT_EQ(info.DataSize, c.dataSize);
            EXPECT_EQ(reader.Info.DataOffset, c.dataOffset);
            EXPECT_EQ(reader.BytesPerSample, 2);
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
