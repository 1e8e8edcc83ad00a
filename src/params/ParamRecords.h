#pragma once

#include <cstddef>
#include <cstdint>

// Records exchanged with the host to register parameters and to change their enabled state.
// Laid out for the 32-bit host: integers 32-bit, pointers 4 bytes, doubles 64-bit IEEE.

constexpr int kParamTextSize = 280;

// Parameter ids, as the host and the effect name them everywhere: the nine registered ones and
// those the host uses without registration (the end-of-file flag, bypass, the block position,
// the progress display and the metering ids).
namespace ParamId {
enum : int32_t {
    FileName      = 0,   // "FileName2Read"
    Loop          = 1,   // "Loop"
    EndOfFile     = 2,   // read only
    Bypass        = 3,   // write only
    BlockPosition = 4,   // blocks (raw) or seconds (WAV)
    PinType       = 5,   // "Pin Type"
    Type          = 6,   // "Type"
    NumChannel    = 7,   // "NumChannel"
    WorkingDir    = 8,   // "Working Dir"
    Position      = 9,   // "Position"
    Status        = 10,  // "Status"
    Adjust        = 64,  // "Adjust"
    Progress      = 512, // the position bar follows playing
    Meter         = -1,  // metering on or off
    Gain          = -2,  // the output gain
    FirstLevel    = -3,  // the level of channel 0; -4 channel 1, and so on down
};
} // namespace ParamId

// Value types.
constexpr int32_t PARAM_INT32      = 4;
constexpr int32_t PARAM_TEXT       = 8;
constexpr int32_t PARAM_SWITCH     = 9;
constexpr int32_t PARAM_PIN_FORMAT = 10;

// Kinds of detail record.
constexpr int32_t PARAM_DETAIL_LIST    = 2;
constexpr int32_t PARAM_DETAIL_CHOICES = 4;
constexpr int32_t PARAM_DETAIL_RANGE   = 5;

#pragma pack(push, 4)
struct ParamDescriptor {
    char    Name[kParamTextSize]; // zero-terminated, at most 279 characters
    uint8_t Enabled;              // 1 = can be changed now
    uint8_t AuxFlag;              // 1 for "Position" only
    uint8_t Reserved[2];
    int32_t ValueType;
    int32_t ValueSize;
    int32_t Id;
    void*   Detail;               // ParamRange, ParamList or ParamChoices, or null
};

struct ParamRange {
    int32_t Kind;                 // PARAM_DETAIL_RANGE
    int32_t Size;                 // 40
    double  High;
    double  Low;
    uint8_t RangeFlag;
    uint8_t Reserved[15];
};

struct ParamListEntry {
    char     Text[kParamTextSize];
    int32_t* Value;               // a cell of the effect object, valid for its whole life
    uint8_t  Reserved[4];
};

struct ParamList {
    int32_t         Kind;         // PARAM_DETAIL_LIST
    int32_t         Size;         // 16
    int32_t         Count;
    ParamListEntry* Entries;
};

struct ParamChoices {
    int32_t Kind;                 // PARAM_DETAIL_CHOICES
    int32_t Size;                 // 572
    char    OnLabel[kParamTextSize];
    char    OffLabel[kParamTextSize];
    uint8_t Reserved[4];
};
#pragma pack(pop)

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(ParamDescriptor) == 300);
static_assert(offsetof(ParamDescriptor, Enabled) == 280);
static_assert(offsetof(ParamDescriptor, AuxFlag) == 281);
static_assert(offsetof(ParamDescriptor, ValueType) == 284);
static_assert(offsetof(ParamDescriptor, ValueSize) == 288);
static_assert(offsetof(ParamDescriptor, Id) == 292);
static_assert(offsetof(ParamDescriptor, Detail) == 296);
static_assert(sizeof(ParamRange) == 40);
static_assert(offsetof(ParamRange, High) == 8);
static_assert(offsetof(ParamRange, Low) == 16);
static_assert(offsetof(ParamRange, RangeFlag) == 24);
static_assert(sizeof(ParamList) == 16);
static_assert(offsetof(ParamList, Count) == 8);
static_assert(offsetof(ParamList, Entries) == 12);
static_assert(sizeof(ParamListEntry) == 288);
static_assert(offsetof(ParamListEntry, Value) == 280);
static_assert(sizeof(ParamChoices) == 572);
static_assert(offsetof(ParamChoices, OnLabel) == 8);
static_assert(offsetof(ParamChoices, OffLabel) == 288);
#endif
