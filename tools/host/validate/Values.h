#pragma once

// Values a host writes into a module's parameters, chosen by what registration says of each:
// the entries of a list and values beside them, numbers in a range and past its ends, switches,
// pin formats, and for texts the sample files, names of no file and texts without their end.

#include <cstdint>
#include <string>
#include <vector>

#include "CheckContext.h"

namespace refhost::validate {

// A value as SetParameter receives it: exactly the bytes of its form in a buffer of their own (a
// read past them shows under a sanitizer), and how a step shows it.
struct ParameterValue {
    std::vector<uint8_t> Bytes;
    std::string Shown;
};

// One value for `param`, mostly a usual one, now and then a hostile one.
ParameterValue SomeValue(const ParamCopy& param, const SampleFiles& files, Random& dice);
// A few values for `param` that cover its kinds of value: the usual ones first.
std::vector<ParameterValue> CoveringValues(const ParamCopy& param, const SampleFiles& files);
// A pin format a host offers: a channel pin of any kind, now and then one that names no
// complete pin (no kind, no data type, no elements).
PinFormat SomePinFormat(Random& dice);

// The bytes a GetParameter of `param` may write: its size, or the host's whole record for a pin
// format (a record of this target's size, whatever the registration says).
size_t ReadSize(const ParamCopy& param);

// Ids that registration does not name, which a host may still write (it ignores what it does not
// know): each is written a zero value.
std::vector<int32_t> UnregisteredIds(const std::vector<ParamCopy>& params);

} // namespace refhost::validate
