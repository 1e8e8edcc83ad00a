// Null buffers: a host hands Process a pin whose Buffer is null when nothing is connected to it,
// and the module must skip that pin. One check for a channel pin and one for the status pin, so
// that each runs in a child of its own: a module that writes through the one crashes only its
// check, and the other is still judged.

#include "Checks.h"
#include "Hosting.h"

namespace refhost::validate {

namespace {

void BlocksWithANullBuffer(CheckContext& check, bool statusPin)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    Settings settings;
    settings.BlockLength = 64;
    auto host = check.NewInstance(*module, settings);
    if (!host)
        return;
    check.Step("RegisterParameters");
    host->RegisterParameters();
    OfferFile(check, *host, check.Samples().Stereo);
    check.Step("Start");
    host->Start();

    // Blocks called by hand on this thread while no other runs, into copies of the host's
    // records, one of them without its buffer.
    const int32_t pins = host->PinCount();
    const int32_t nulled = statusPin ? pins - 1 : 0;
    const std::string what = "Process with a null Buffer in " +
                             (statusPin ? std::string("the status pin (pin ") + std::to_string(nulled) + ")"
                                        : std::string("channel pin 0"));
    for (int block = 1; block <= check.Scaled(3, 12); ++block) {
        std::vector<PinFormat> records;
        for (int32_t pin = 0; pin < pins; ++pin)
            records.push_back(host->PinRecord(pin));
        if (records.empty())
            break;
        records[size_t(nulled)].Buffer = nullptr;
        std::vector<PinFormat*> outputs;
        for (PinFormat& record : records)
            outputs.push_back(&record);
        uint8_t control = 1;
        int32_t answer = 1;
        check.Step(what + ", block " + std::to_string(block));
        host->CallAs("Process", [&] { answer = host->Ops().Process(host->GetEffect(), nullptr, outputs.data(), &control); });
        if (answer != 1)
            check.Fail(what + ": Process answered " + std::to_string(answer) + ", not 1");
    }
    // The other pins' guard bytes are checked with the next block of the host's own.
    check.Step("a block with every buffer, after them");
    host->ProcessBlocks(1);
    check.Step("Stop");
    host->Stop();
    check.TakeViolations(*host, "[" + what + "]");
    check.Unload(host);
}

} // namespace

void CheckNullChannelBuffer(CheckContext& check) { BlocksWithANullBuffer(check, false); }
void CheckNullStatusBuffer(CheckContext& check) { BlocksWithANullBuffer(check, true); }

} // namespace refhost::validate
