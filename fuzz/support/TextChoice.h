#pragma once

// Path texts from two bytes of a fuzz input: one of the scratch directory's sample files, in one
// of the forms a host or a user may write it. A mutation of a byte moves to a neighbouring file
// or form, where raw bytes would almost never name an existing file.

#include <cctype>
#include <cstdint>
#include <string>

#include "ScratchFiles.h"

namespace fuzzsupport {

enum class TextForm : uint8_t {
    FullPath,         // /tmp/tessaron-fuzz/files/stereo.wav
    Name,             // stereo.wav
    Stem,             // stereo (the selected type's extension is added)
    Directory,        // /tmp/tessaron-fuzz/files/
    DirectoryNoSlash, // /tmp/tessaron-fuzz/files (its last part is taken as a name)
    HostRelative,     // the separator, steps up to the root, then the full path
    Capitals,         // /tmp/tessaron-fuzz/files/STEREO.WAV (no such file; not a ".wav" name)
    Missing,          // /tmp/tessaron-fuzz/files/missing.wav
    Empty,            // ""
    Long,             // the directory, then a name of 300 characters
    Count
};

inline std::string StepsUp()
{
    std::string steps;
    for (int i = 0; i < kStepsUpToRoot; ++i)
        steps += "/..";
    return steps;
}

inline std::string TextFor(TextForm form, size_t fileIndex)
{
    const ScratchFile& file = kScratchFileList[fileIndex % kScratchFileCount];
    const std::string directory = std::string(kScratchFiles) + "/";
    const std::string name = file.Name;
    const std::string extension = name.substr(name.rfind('.'));
    switch (form) {
    case TextForm::FullPath:
        return directory + name;
    case TextForm::Name:
        return name;
    case TextForm::Stem:
        return name.substr(0, name.rfind('.'));
    case TextForm::Directory:
        return directory;
    case TextForm::DirectoryNoSlash:
        return kScratchFiles;
    case TextForm::HostRelative:
        return StepsUp() + directory + name;
    case TextForm::Capitals: {
        std::string upper = name;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return directory + upper;
    }
    case TextForm::Missing:
        return directory + "missing" + extension;
    case TextForm::Empty:
        return {};
    case TextForm::Long:
    case TextForm::Count:
        return directory + std::string(300, 'x') + extension;
    }
    return {};
}

inline std::string TextFrom(uint8_t form, uint8_t file)
{
    return TextFor(TextForm(form % uint8_t(TextForm::Count)), file);
}

// The byte that names a scratch file, for the seed generator.
inline uint8_t FileIndexOf(const char* name)
{
    for (size_t i = 0; i < kScratchFileCount; ++i)
        if (std::string(kScratchFileList[i].Name) == name)
            return uint8_t(i);
    return 0;
}

} // namespace fuzzsupport
