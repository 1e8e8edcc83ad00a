#pragma once

// The items of the two pin lists, in index order, with their item values. The lists are sorted in
// the template, so their items are inserted at these indexes: code finds them by index and item
// value, never by text.

#include <cstdint>

#include "host/PinFormat.h"

struct PinItem {
    const char* Text;
    uint32_t Value;
};
constexpr PinItem kPinKindItems[] = {{"Scalar", PIN_SCALAR}, {"Vector", PIN_VECTOR}, {"Play Buffer", PIN_PLAY_BUFFER}};
constexpr PinItem kDataTypeItems[] = {{"Integer 8bit", PIN_INT8}, {"Integer 16bit", PIN_INT16},
                                      {"Integer 32bit", PIN_INT32}, {"Float 32bit", PIN_FLOAT32},
                                      {"Double 64bit", PIN_FLOAT64}};

// Whether some item of `items` has `value`: a choice that names no item leaves the list as it was.
template <size_t N>
constexpr bool IsItemValue(const PinItem (&items)[N], uint32_t value)
{
    for (const PinItem& item : items)
        if (item.Value == value)
            return true;
    return false;
}
