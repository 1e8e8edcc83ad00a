#include "OutputFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Interrupt.h"
#include "TemporaryRegistry.h"

namespace refhost::cli {

namespace {

// Large enough that the system is called rarely, small enough to stay out of the way.
constexpr size_t kBufferBytes = 256 * 1024;

std::string Shown(const std::string& path) { return path == "-" ? "standard output" : "'" + path + "'"; }

} // namespace

std::unique_ptr<OutputFile> OutputFile::Open(const std::string& path, std::string* reason)
{
    std::unique_ptr<OutputFile> file(new OutputFile());
    file->ShownPath = path;
    std::string why;
    if (path == "-") {
        // Text the program printed before must not land inside the samples.
        std::fflush(stdout);
        if (!outsys::OpenStandardOutput(&file->File, &file->CanSeek, &file->Start, &why)) {
            if (reason)
                *reason = "cannot write to standard output: " + why;
            return nullptr;
        }
        file->IsStandardOutput = true;
        file->TargetPath = "-";
    } else {
        if (!outsys::ResolveTarget(path, &file->TargetPath, reason))
            return nullptr;
        outsys::RemoveLeftTemporaries(file->TargetPath);
        if (!outsys::CreateTemporaryBeside(file->TargetPath, &file->File, &file->TemporaryPath, &why)) {
            if (reason)
                *reason = "cannot write " + Shown(path) + ": " + why;
            return nullptr;
        }
        file->RegistrySlot = temporaries::Register(file->TemporaryPath);
        // An interrupt that came before the file was registered found nothing to remove.
        if (InterruptRequested()) {
            if (reason)
                *reason = "cannot write " + Shown(path) + ": interrupted";
            return nullptr; // the destructor removes the file
        }
    }
    file->Buffer.reserve(kBufferBytes);
    return file;
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::FailWith(const std::string& why)
{
    Fail("cannot write " + Shown(ShownPath) + ": " + why);
    return false;
}

void OutputFile::Fail(const std::string& reason)
{
    if (Error.empty())
        Error = reason;
}

bool OutputFile::WriteAt(uint64_t offset, const void* bytes, size_t count)
{
    if (Done)
        FailWith("the output was finished already");
    if (Failed())
        return false;
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    if (offset < kKeptHeadBytes) {
        const size_t kept = size_t(std::min<uint64_t>(kKeptHeadBytes - offset, count));
        if (KeptHead.size() < offset + kept)
            KeptHead.resize(size_t(offset + kept));
        std::memcpy(KeptHead.data() + offset, data, kept);
    }
    const uint64_t bufferEnd = BufferStart + Buffer.size();
    if (offset == bufferEnd && offset == Length) {
        // The common case: the next bytes of the file.
        while (count > 0) {
            const size_t room = kBufferBytes - Buffer.size();
            const size_t take = count < room ? count : room;
            Buffer.insert(Buffer.end(), data, data + take);
            data += take;
            count -= take;
            Length += take;
            if (Buffer.size() == kBufferBytes && !Flush())
                return false;
        }
        return true;
    }
    // Bytes written before, or (in a file of ours) a gap, which the system fills with zeros.
    if (!CanSeek || (IsStandardOutput && offset + count > Length))
        return FailWith("standard output cannot be written back into there");
    if (!Flush())
        return false;
    std::string why;
    if (!outsys::WriteAllAt(File, Start + offset, data, count, &why))
        return FailWith(why);
    if (offset + count > Length)
        Length = offset + count;
    BufferStart = Length;
    return true;
}

bool OutputFile::Flush()
{
    if (Buffer.empty())
        return true;
    std::string why;
    // Standard output takes its bytes in order at its own position (it may be a pipe, and whoever
    // writes to it after us goes on from there); a file of ours is written at explicit offsets.
    const bool written = IsStandardOutput ? outsys::WriteAll(File, Buffer.data(), Buffer.size(), &why)
                                          : outsys::WriteAllAt(File, Start + BufferStart, Buffer.data(), Buffer.size(), &why);
    if (!written)
        return FailWith(why);
    BufferStart += Buffer.size();
    Buffer.clear();
    return true;
}

bool OutputFile::Commit(std::string* reason)
{
    auto fail = [&] {
        if (reason)
            *reason = Error;
        CloseAndRemove();
        Done = true;
        return false;
    };
    if (Done) {
        FailWith("the output was finished already");
        if (reason)
            *reason = Error;
        return false;
    }
    if (Failed() || !Flush())
        return fail();
    if (IsStandardOutput) {
        Done = true;
        return true;
    }
    std::string why;
    const outsys::FileId file = File;
    File = outsys::kNoFile;
    if (!outsys::CloseFile(file, &why)) {
        FailWith(why);
        return fail();
    }
    // After an interrupt the handler has removed the file (or, on win32, is removing it): there is
    // nothing to rename, and the rename's failure would hide why.
    if (InterruptRequested() || !outsys::RenameOver(TemporaryPath, TargetPath, &why)) {
        FailWith(InterruptRequested() ? "interrupted" : why);
        return fail();
    }
    // Given back only now: an interrupt between the rename and here removes a name no longer there.
    temporaries::Unregister(RegistrySlot);
    RegistrySlot = -1;
    TemporaryPath.clear();
    Done = true;
    return true;
}

void OutputFile::CloseAndRemove()
{
    if (File != outsys::kNoFile && !IsStandardOutput)
        outsys::CloseFile(File, nullptr);
    File = outsys::kNoFile;
    if (!TemporaryPath.empty()) {
        outsys::RemoveFile(TemporaryPath);
        TemporaryPath.clear();
    }
    temporaries::Unregister(RegistrySlot);
    RegistrySlot = -1;
}

void OutputFile::Discard()
{
    if (Done)
        return;
    Buffer.clear();
    CloseAndRemove();
    Done = true;
}

} // namespace refhost::cli
