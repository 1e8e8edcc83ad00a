// Setting the file from a parameter text, the shared file switch, and the host's log.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/PlugIn.h"
#include "params/BoundedText.h"
#include "platform/CommonDialogs.h"
#include "platform/FileStream.h"
#include "platform/Path.h"

namespace {

// Log lines travel in a 280-byte buffer: 279 characters at most.
constexpr size_t kLogLineSize = 280;
// The display title of a file, as the system is asked for it here.
constexpr size_t kFileTitleSize = 512;

} // namespace

// Caller's thread. Lines of 279 characters or more are dropped whole: a cut line would
// report a file name that was never used.
void PlugIn::LogToHost(const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0 || size_t(needed) >= kLogLineSize - 1) {
        va_end(args);
        return;
    }
    char line[kLogLineSize] = {};
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    CallHost(HOST_LOG, 0, intptr_t(line));
}

// Any thread.
void PlugIn::CopyFilePath(char* out, size_t size) const
{
    std::lock_guard<std::mutex> texts(TextLock);
    CopyText(out, size, FilePath, sizeof FilePath);
}

// The caller's thread (the host's, through parameters 0 and 8). `text` is terminated; the
// parameter dispatch has bounded it. The file title is emptied after the lock is released.
void PlugIn::SetFileByParameter(const char* text)
{
    char drive[platform::kPathComponentSize] = {};
    char dir[platform::kPathComponentSize] = {};
    char name[platform::kPathComponentSize] = {};
    char ext[platform::kPathComponentSize] = {};
    // A part that does not fit its 261 bytes is refused like a composed path that does not fit:
    // nothing of the text is cut and used, and the texts stay as they were.
    const bool partsFit = platform::SplitPath(text ? text : "", drive, dir, name, ext);

    // The texts are composed and stored in one locked step, so that two writers never mix parts.
    char path[platform::kMaxComposedPath + 1] = {};
    bool fits = false;
    if (partsFit) {
        std::lock_guard<std::mutex> texts(TextLock);
        if (drive[0] || dir[0])
            JoinText(WorkingDir, sizeof WorkingDir, drive, dir);
        if (name[0]) {
            if (ext[0]) {
                JoinText(FileName, sizeof FileName, name, ext);
            } else if (const FileTypeInfo* type = FileTypeOf(SelType)) {
                // A bare name gets the extension of the selected type; for no type it keeps the old name.
                JoinText(FileName, sizeof FileName, name, type->DefaultExtension);
            }
        }
        // A composed path longer than 260 characters is refused like a missing file.
        fits = JoinText(path, sizeof path, WorkingDir, FileName);
    }

    if (fits && platform::CanOpenForReading(path)) {
        ChangeFile(path);
    } else {
        // The stream is taken out under the lock and closed after it.
        Change change;
        change.Origin = ChangeOrigin::MissingFile;
        SetFileTitle("");
        Transact(change, [this](const ChangeResult&) { Dialog.Show(DialogPlug::ShowTitle); });
    }

    ParamChanged(ParamId::FileName);
    ParamChanged(ParamId::WorkingDir);
    ParamChanged(ParamId::Status);
}

// Caller's thread. Switches to an existing file; the caller has set WorkingDir and FileName.
void PlugIn::ChangeFile(const char* path)
{
    const size_t length = BoundedLength(path, kPathBufferSize);
    if (length == 0 || length >= kPathBufferSize || !platform::CanOpenForReading(path))
        return;
    char current[kPathBufferSize];
    CopyFilePath(current, sizeof current);
    if (std::strcmp(path, current) == 0)
        return;

    // The probe reads the file without the lock, while the old file plays on.
    Change change;
    change.Path = path;
    change.Probe = ProbeFile(path, nullptr);
    // The status list says why the stream will not play a file.
    char line[kStatusLineSize];
    // A file the probe cannot read is not taken: the old FilePath stays and playback ends.
    if (change.Probe.Type == -1 || change.Probe.Channels <= 0) {
        change.Origin = ChangeOrigin::FileRefused;
        if (!change.Probe.Refused) {
            Transact(change);
            return;
        }
        std::snprintf(line, sizeof line, "Refused : %s", change.Probe.Refused);
        AddStatusLine(line);
        Transact(change, [this](const ChangeResult&) { Dialog.Show(DialogPlug::ShowStatus); });
        return;
    }
    change.Origin = ChangeOrigin::FileParameter;
    change.Channels = change.Probe.Channels;
    change.DialogFormat = Dialog.GetDialogPinFormat();
    // The texts are composed before the commit and shown after it.
    char title[kFileTitleSize] = {};
    platform::GetFileTitle(path, title, sizeof title);
    ClearStatusLines();
    std::snprintf(line, sizeof line, "NumChannel : %d", change.Probe.Channels);
    AddStatusLine(line);
    std::snprintf(line, sizeof line, "StartData  : %d", change.Probe.DataStart);
    AddStatusLine(line);
    if (change.Probe.Refused) {
        std::snprintf(line, sizeof line, "Refused : %s", change.Probe.Refused);
        AddStatusLine(line);
    }
    SetFileTitle(title);
    Transact(change, [this](const ChangeResult&) { Dialog.Show(DialogPlug::ShowStatus | DialogPlug::ShowTitle); });
}
