#pragma once

// What the host's threads do to the effect, one call at a time; each names its operation on
// the calling thread's heartbeat while it runs.

#include "Stage.h"

namespace stress {

// Host thread: writes one parameter, every registered and unregistered id, a valid or an
// invalid value (a text without its end, an index of no item, a hostile pin format, no value).
void WriteParameter(Stage& stage, Random& random, Heartbeat& beat);
// Host thread: reads one parameter, the levels (-3 and below) included, or asks one of the
// questions a host asks (pin names and counts, Notify).
void ReadParameter(Stage& stage, Random& random, Heartbeat& beat);

// Host thread: changes the pins as a host does: rewires the graph (other channel pin counts
// and formats, a channel pin shorter than pin 0), changes one pin, tells the effect with
// PinFormatChanged, or asks it for its pin formats again.
void ChangePins(Stage& stage, Random& random, Heartbeat& beat);

// A pin format a host offers (parameter 5, PinFormatChanged): a channel pin of any kind, or one
// that names no complete pin (no kind, no data type).
PinFormat SomeOfferedPinFormat(const Stage& stage, Random& random);

// Host thread: saves the project, or restores one that names another file, file type and
// channel count than the one playing (or a saved one).
void SaveOrRestore(Stage& stage, Random& random, Heartbeat& beat);

// Host thread: one stop and start of the host: the engine stops, Stop, a pause, Start, the
// engine runs again.
void StopAndStart(Stage& stage, Random& random, Heartbeat& beat);

} // namespace stress
