#pragma once

// What several checks do with a hosted instance: pin records as the host makes them, the file
// parameters registration names, pins given one format as a host rewires them, and blocks that
// run until they are told to stop.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CheckContext.h"
#include "ModalAnswers.h"

namespace refhost::validate {

// A channel pin's record as the host makes it: Count equal to Length.
PinFormat MakePin(uint32_t flags, int32_t length);
// The flags a channel pin may take: Play Buffer, then Vector and Scalar of every data type.
std::vector<uint32_t> ChannelPinFlags();

// Registration's word for a parameter that takes a file: an enabled text parameter whose name
// says "file".
bool IsFileParameter(const ParamCopy& param);
// The registered parameters, copied. While no registration runs.
std::vector<ParamCopy> Registered(const Instance& host);
// Writes `path` into every file parameter, each write a step. False when registration names no
// file parameter.
bool OfferFile(CheckContext& check, Instance& host, const std::string& path);

// One instance through a short life: registration, the stereo file where registration takes one
// (`withFile`), Start, two blocks, Stop, the host's findings and the unload; steps named with
// `context`.
void ShortLife(CheckContext& check, Module& module, const std::string& context, bool withFile);

// Every channel pin (all pins but the last) takes `format` in the host's records, and the effect
// hears of it through PinFormatChanged, as when the user rewires the host's graph. UI thread,
// while no block runs.
void RewirePins(CheckContext& check, Instance& host, const PinFormat& format);

// The modal windows the host's dialog opens while the user acts (an open-file dialog, a message
// box), answered from one draw of the check's dice: natively one open-file dialog in four is
// cancelled and the others choose a playable sample; under Windows every one is cancelled, so
// that no check waits for the system's dialog to take a typed path.
std::unique_ptr<ModalAnswers> AnswerModals(CheckContext& check, Instance& host);

// A run of blocks on the processing thread that goes on until Finish; the UI thread pumps the
// dialog whenever it waits.
class EndlessBlocks {
public:
    EndlessBlocks(Instance& host, ProcessOptions options = {});
    ~EndlessBlocks(); // Finish, unless done
    EndlessBlocks(const EndlessBlocks&) = delete;
    EndlessBlocks& operator=(const EndlessBlocks&) = delete;

    // Ends the run after the block in progress and waits for it, pumping; a step of `check`.
    ProcessReport Finish(CheckContext& check);
    int BlocksSoFar() const { return Blocks.load(); }

private:
    Instance& Host;
    std::atomic<bool> Stopping{false};
    std::atomic<int> Blocks{0};
    bool Finished = false;
};

} // namespace refhost::validate
