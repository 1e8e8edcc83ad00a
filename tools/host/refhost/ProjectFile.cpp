// The host's project file: its pins, the parameter values it holds and the plug-in's chunks.
// The layout is documented beside Project in ReferenceHost.h. A project file is input from disk:
// every count and size is bounded and checked against the bytes that are left.

#include <cstdio>
#include <cstring>

#include "ReferenceHost.h"

namespace refhost {

namespace {

// Turns a Project into a flat byte image and back, and moves that image to and from disk. Encoding
// appends words and length-prefixed byte runs to a vector; decoding walks the same fields in the
// same order through a Reader, so a change to one side needs the matching change on the other, and
// a new kVersion if old files become unreadable. The two file functions only add I/O and put the
// path into the error text.
constexpr char     kMagic[8] = {'T', 'S', 'R', 'N', 'P', 'R', 'O', 'J'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxValues = 256;
constexpr uint32_t kMaxValueBytes = 1024;
constexpr uint32_t kMaxChunks = 4096;
constexpr uint32_t kMaxChunkBytes = 16u << 20;

// Writes the lowest byte first whatever the machine's own byte order: 256 becomes 00 01 00 00.
void PutWord(std::vector<uint8_t>& out, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(word >> shift));
}

// The size goes first because Reader::Bytes needs it to know where the run ends; an empty vector
// becomes four zero bytes.
void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    PutWord(out, uint32_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads from a byte range that ends where the file ends; a read past it fails and stays failed.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : Next(bytes), Left(size) {}

    bool Word(uint32_t& word)
    {
        if (Left < 4)
            return false;
        // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
        // more would be shifted into the sign bit.
        word = uint32_t(Next[0]) | uint32_t(Next[1]) << 8 | uint32_t(Next[2]) << 16 | uint32_t(Next[3]) << 24;
        Next += 4;
        Left -= 4;
        return true;
    }
    bool Int(int32_t& value)
    {
        uint32_t word;
        if (!Word(word))
            return false;
        // Signed fields travel as their two's complement bits, so FF FF FF FF comes back as -1.
        value = int32_t(word);
        return true;
    }
    bool Bytes(std::vector<uint8_t>& bytes, uint32_t limit)
    {
        uint32_t size;
        // Left no longer includes the size word here, so it is compared with the payload alone.
        // Both tests come before the assign, so a false size never causes an allocation.
        if (!Word(size) || size > limit || size > Left)
            return false;
        bytes.assign(Next, Next + size);
        Next += size;
        Left -= size;
        return true;
    }
    bool Raw(void* out, size_t size)
    {
        if (size > Left)
            return false;
        std::memcpy(out, Next, size);
        Next += size;
        Left -= size;
        return true;
    }
    size_t Remaining() const { return Left; }

private:
    const uint8_t* Next;
    size_t Left;
};

// Returns false so that a caller can report and leave in one statement; a null `error` drops the
// text.
bool Fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
    return false;
}

} // namespace

// An empty project takes 32 bytes: the magic and six words. Each pin adds 12 bytes, each value 8
// plus its bytes, each chunk 4 plus its bytes.
std::vector<uint8_t> EncodeProject(const Project& project)
{
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    PutWord(out, kVersion);
    PutWord(out, uint32_t(project.BlockLength));
    PutWord(out, uint32_t(project.SampleFormat));
    PutWord(out, uint32_t(project.Pins.size()));
    for (const PinFormat& pin : project.Pins) {
        PutWord(out, pin.Flags);
        PutWord(out, uint32_t(pin.Length));
        PutWord(out, uint32_t(pin.Count));
    }
    PutWord(out, uint32_t(project.Values.size()));
    for (const HeldValue& value : project.Values) {
        PutWord(out, uint32_t(value.Id));
        PutBytes(out, value.Bytes);
    }
    PutWord(out, uint32_t(project.Chunks.size()));
    for (const auto& chunk : project.Chunks)
        PutBytes(out, chunk);
    return out;
}

bool DecodeProject(const uint8_t* bytes, size_t size, Project& project, std::string* error)
{
    Reader in(bytes, size);
    char magic[sizeof kMagic];
    if (!in.Raw(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0)
        return Fail(error, "not a project file");
    // Starts at 0 because the message below prints it even when the file ends before the version
    // word.
    uint32_t version = 0;
    if (!in.Word(version) || version != kVersion)
        return Fail(error, "unknown project version " + std::to_string(version));

    // Filled apart from `project`, which is assigned only after the last check, so a failed decode
    // leaves the caller's project as it was.
    Project result;
    uint32_t count = 0;
    if (!in.Int(result.BlockLength) || !in.Int(result.SampleFormat) || !in.Word(count))
        return Fail(error, "project file ends inside its header");
    if (count > uint32_t(kMaxPins))
        return Fail(error, "project file with " + std::to_string(count) + " pins");
    for (uint32_t i = 0; i < count; ++i) {
        // Value-initialised, since the file carries only three fields of the record; the rest stay
        // zero.
        PinFormat pin{};
        if (!in.Word(pin.Flags) || !in.Int(pin.Length) || !in.Int(pin.Count))
            return Fail(error, "project file ends inside pin " + std::to_string(i));
        result.Pins.push_back(pin);
    }
    if (!in.Word(count) || count > kMaxValues)
        return Fail(error, "project file with a damaged value table");
    for (uint32_t i = 0; i < count; ++i) {
        HeldValue value;
        if (!in.Int(value.Id) || !in.Bytes(value.Bytes, kMaxValueBytes))
            return Fail(error, "project file ends inside value " + std::to_string(i));
        result.Values.push_back(std::move(value));
    }
    if (!in.Word(count) || count > kMaxChunks)
        return Fail(error, "project file with a damaged chunk table");
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> chunk;
        if (!in.Bytes(chunk, kMaxChunkBytes))
            return Fail(error, "project file ends inside chunk " + std::to_string(i));
        result.Chunks.push_back(std::move(chunk));
    }
    if (in.Remaining() != 0)
        return Fail(error, "project file has " + std::to_string(in.Remaining()) + " bytes after its end");
    project = std::move(result);
    return true;
}

bool WriteProjectFile(const std::string& path, const Project& project, std::string* error)
{
    const std::vector<uint8_t> bytes = EncodeProject(project);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return Fail(error, "cannot create '" + path + "'");
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closed even after a short write, and its result counts: buffered bytes may reach the disk
    // only here, so a full disk can first show at this point.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        // Keeps a partly written file from being left under the project's name.
        std::remove(path.c_str());
        return Fail(error, "cannot write '" + path + "'");
    }
    return true;
}

bool ReadProjectFile(const std::string& path, Project& project, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Fail(error, "cannot open '" + path + "'");
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got;
    // The chunk limits bound what a valid file can hold; anything longer is refused unread.
    constexpr size_t kMaxFileBytes = size_t(kMaxChunkBytes) * 4;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
        // Tested after every read, so the vector passes the 64 MiB limit by at most one 4096-byte
        // buffer before the file is refused.
        if (bytes.size() > kMaxFileBytes) {
            std::fclose(file);
            return Fail(error, "'" + path + "' is too large for a project file");
        }
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
    // before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return Fail(error, "cannot read '" + path + "'");
    std::string reason;
    if (!DecodeProject(bytes.data(), bytes.size(), project, &reason))
        return Fail(error, "'" + path + "': " + reason);
    return true;
}

} // namespace refhost
