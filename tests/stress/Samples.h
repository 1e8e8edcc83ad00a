#pragma once

// The files the stress run plays and the projects it restores, written into a scratch folder
// at start and removed with it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ReferenceHost.h"

namespace testsupport {
class ScratchDir;
}

namespace stress {

// Hostile inputs a run may leave out, so that it gets past a fault already known to the faults
// behind it.
struct Spared {
    bool ManyChannels = false; // the WAV header claiming 65 535 channels
    bool ShortPins = false;    // channel pins whose buffers are shorter than pin 0's
};

class Samples {
public:
    // `blockLength` and `sampleFormat`: the host's, which the projects keep.
    Samples(int32_t blockLength, int32_t sampleFormat, const Spared& spared);
    ~Samples();
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;

    const std::string& Folder() const;
    const Spared& Spare() const { return Leftout; }
    // A second folder with files of its own, for parameter 8.
    const std::string& OtherFolder() const { return Other; }

    // Files of every type and of several channel counts that the plug-in plays.
    const std::vector<std::string>& Playable() const { return PlayableFiles; }
    // Files it must refuse or survive: a header claiming 65 535 channels, 12 channels, no
    // channels, a cut header, an empty raw file, an extension of no type.
    const std::vector<std::string>& Hostile() const { return HostileFiles; }
    // A path in the folder that names no file.
    const std::string& Missing() const { return MissingFile; }

    // Projects naming other files, file types and channel counts than the ones playing, with
    // pins that match them or not (a shorter channel pin among them), damaged settings, and a
    // project that holds nothing for the effect.
    const std::vector<refhost::Project>& Projects() const { return ProjectList; }

    // A channel pin of the host's kinds, `count` elements in its buffer (Length stays `length`).
    static PinFormat ChannelPin(uint32_t flags, int32_t length, int32_t count);
    static PinFormat StatusPin();

private:
    void WriteFiles();
    void MakeProjects(int32_t blockLength, int32_t sampleFormat);

    const Spared Leftout;
    std::unique_ptr<testsupport::ScratchDir> Scratch;
    std::string Other;
    std::vector<std::string> PlayableFiles;
    std::vector<std::string> HostileFiles;
    std::string MissingFile;
    std::vector<refhost::Project> ProjectList;
};

} // namespace stress
