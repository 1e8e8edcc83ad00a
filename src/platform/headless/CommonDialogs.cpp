// The headless system's modal dialogs, answered by the tests' script and recorded, and the
// user's typing and picking.

#include <cstring>
#include <mutex>

#include "platform/headless/HeadlessTesting.h"

namespace platform::headless {

namespace {

// Records each open-file or message-box call in one process-wide record, and answers open-file
// calls from a script the tests install. Tests set the script before the code under test opens a
// dialog, then read back copies of what was shown, and reset to clear both. The lock guards only
// the record: the script runs after it is released, while the request's owner is disabled. With no
// script, an open-file call gives the same result as a cancelled one.
struct DialogRecords {
    std::mutex                   Lock;
    OpenFileScript               Script;
    std::vector<OpenFileShown>   OpenFiles;
    std::vector<MessageBoxShown> MessageBoxes;
};

DialogRecords& Records()
{
    // Allocated once and never deleted, so the record stays usable even while other static objects
    // are destroyed at exit.
    static DialogRecords* records = new DialogRecords;
    return *records;
}

// The filter's bytes up to and including the empty string that ends it.
std::string FilterBytes(const char* filter)
{
    // Null gives no bytes, while an empty filter gives one null byte, so the record tells them
    // apart.
    if (!filter)
        return {};
    const char* end = filter;
    // Each step skips one string and its terminator: for "A\0*.a\0\0", `end` goes 0, 2, 6 and
    // stops at the empty string, giving 7 bytes.
    while (*end)
        end += std::strlen(end) + 1;
    return std::string(filter, size_t(end - filter) + 1);
}

// A modal window disables its owner while it runs, as the system's do.
class ModalOwner {
public:
    // Remembers the state from before the dialog, so an owner that was already disabled, as under
    // a nested dialog, stays disabled afterwards.
    explicit ModalOwner(Handle owner) : Owner(owner), WasEnabled(owner && IsWindowEnabled(owner))
    {
        if (WasEnabled)
            EnableWindow(Owner, false);
    }
    ~ModalOwner()
    {
        if (WasEnabled)
            EnableWindow(Owner, true);
    }
    ModalOwner(const ModalOwner&) = delete;
    ModalOwner& operator=(const ModalOwner&) = delete;

private:
    Handle Owner;
    bool   WasEnabled;
};

} // namespace

OpenFileResult GetOpenFileName(const OpenFileRequest& request)
{
    OpenFileShown shown;
    shown.Owner = request.Owner;
    shown.Filter = FilterBytes(request.Filter);
    shown.FilterIndex = request.FilterIndex;
    shown.FileBufferSize = request.FileBufferSize;
    // The length is bounded by the buffer's size, so a buffer without a terminator is not read
    // past its end.
    if (request.FileBuffer && request.FileBufferSize > 0)
        shown.InitialFile.assign(request.FileBuffer, strnlen(request.FileBuffer, request.FileBufferSize));
    shown.HasInitialDir = request.InitialDir != nullptr;
    shown.InitialDir = request.InitialDir ? request.InitialDir : "";
    shown.HasTitle = request.Title != nullptr;
    shown.Title = request.Title ? request.Title : "";
    shown.NoChangeDir = request.NoChangeDir;
    // Must be read before `ModalOwner` below disables the owner, or it would always record false.
    shown.OwnerEnabled = request.Owner && IsWindowEnabled(request.Owner);
    const Handle parent = request.Owner ? GetParent(request.Owner) : nullptr;
    shown.OwnerHasParent = parent != nullptr;
    shown.OwnerParentEnabled = parent && IsWindowEnabled(parent);

    OpenFileScript script;
    {
        DialogRecords& records = Records();
        std::lock_guard<std::mutex> hold(records.Lock);
        records.OpenFiles.push_back(shown);
        // Copied out so that it runs without the lock; a script that reads the records or installs
        // another script would otherwise block on this non-recursive mutex.
        script = records.Script;
    }
    if (!script)
        return {};
    ModalOwner modal(request.Owner);
    return script(request);
}

// Returns 0 on success, -1 for a path with no usable name, or the size needed when the buffer is
// too small, which is then left untouched. For "C:\a\b.wav", `start` is 5 and the size needed is
// 6, terminator included.
int GetFileTitle(const char* path, char* buffer, size_t size)
{
    if (!path || !buffer)
        return -1;
    const size_t length = std::strlen(path);
    if (length == 0 || std::strpbrk(path, "*[]"))
        return -1;
    const auto isSeparator = [](char c) { return c == '\\' || c == '/' || c == ':'; };
    if (isSeparator(path[length - 1]))
        return -1;
    size_t start = length;
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
    const size_t needed = length - start + 1;
    if (size < needed)
        return int(needed);
    std::memcpy(buffer, path + start, needed);
    return 0;
}

void MessageBox(Handle owner, const char* text, const char* caption)
{
    {
        DialogRecords& records = Records();
        std::lock_guard<std::mutex> hold(records.Lock);
        records.MessageBoxes.push_back({owner, text ? text : "", caption != nullptr, caption ? caption : ""});
    }
    ModalOwner modal(owner); // answered OK at once
}

// ---- Tests ----

void SetOpenFileScript(OpenFileScript script)
{
    DialogRecords& records = Records();
    std::lock_guard<std::mutex> hold(records.Lock);
    // Stays in force for every later dialog until replaced or reset.
    records.Script = std::move(script);
}

OpenFileScript ChooseFile(const std::string& path)
{
    // The path is captured by value, so the script can outlive the caller's string and answer
    // repeatedly.
    return [path](const OpenFileRequest& request) {
        OpenFileResult result;
        if (!request.FileBuffer || path.size() + 1 > request.FileBufferSize)
            return result; // the real dialog fails with "buffer too small"
        std::memcpy(request.FileBuffer, path.c_str(), path.size() + 1);
        result.Confirmed = true;
        size_t nameStart = 0;
        for (size_t i = 0; i < path.size(); ++i)
            if (path[i] == '\\' || path[i] == '/')
                nameStart = i + 1;
        const size_t dot = path.find_last_of('.');
        // A dot counts only inside the file name and with something after it: "C:\a.wav" gives 5,
        // while "C:\v1.2\take" and "C:\a." leave the offset at its default.
        if (dot != std::string::npos && dot >= nameStart && dot + 1 < path.size())
            result.ExtensionOffset = uint16_t(dot + 1);
        return result;
    };
}

OpenFileScript CancelDialog()
{
    return [](const OpenFileRequest&) { return OpenFileResult{}; };
}

std::vector<OpenFileShown> OpenFileDialogsShown()
{
    DialogRecords& records = Records();
    std::lock_guard<std::mutex> hold(records.Lock);
    return records.OpenFiles;
}

std::vector<MessageBoxShown> MessageBoxesShown()
{
    DialogRecords& records = Records();
    std::lock_guard<std::mutex> hold(records.Lock);
    return records.MessageBoxes;
}

void ResetCommonDialogs()
{
    DialogRecords& records = Records();
    std::lock_guard<std::mutex> hold(records.Lock);
    records.Script = nullptr;
    records.OpenFiles.clear();
    records.MessageBoxes.clear();
}

void TypeText(Handle window, const char* text)
{
    if (!text || !IsWindowEnabled(window))
        return;
    // The cast keeps bytes above 127 from being sign-extended into huge values. Enabled state is
    // checked once, before the first character.
    for (const char* c = text; *c; ++c)
        SendMessage(window, msg::Char, WParam(static_cast<unsigned char>(*c)));
}

} // namespace platform::headless
