#pragma once

#include <cstdint>

#include "host/CallingConvention.h"

struct KaEffect;

// The one function through which the plug-in reaches the host. The effect is always the
// calling effect; data is a 32-bit word on the host (a pointer or a small number).
using HostCallback = int32_t(TESSARON_STDCALL*)(KaEffect* effect, int32_t opcode, int32_t index, intptr_t data);

// Host opcodes.
enum HostOpcode : int32_t {
    HOST_QUERY_2           = 2,
    HOST_QUERY_3           = 3,
    HOST_SET_PIN_FORMAT    = 7,   // index: output pin; data: PinFormat
    HOST_GET_PIN_FORMAT    = 9,   // index 0; data: PinFormat to fill with output pin 0's format
    HOST_GET_BLOCK_LENGTH  = 11,  // index 0 (pin formats) or 1 (positions); data 1
    HOST_SAVE_DATA         = 13,  // index: byte count; data: bytes
    HOST_LOAD_DATA         = 14,  // index: byte count; data: buffer
    HOST_LOG               = 16,  // index 0; data: text of at most 279 characters
    HOST_GET_SAMPLE_FORMAT = 17,  // index 1; 1: 16-bit device samples, 2: 32-bit
    HOST_ADD_OUTPUT        = 19,  // index: GetOutputCount - 1; data: PinFormat
    HOST_REMOVE_OUTPUT     = 20,  // index: GetOutputCount - 2; data: PinFormat
    HOST_IS_RUNNING        = 22,
    HOST_REGISTER_PARAM    = 27,  // index 1 for a ParamList detail, else 0; data: ParamDescriptor
    HOST_PARAM_CHANGED     = 29,  // index: parameter id
    HOST_PARAM_STATE       = 30,  // index 2; data: ParamDescriptor with Enabled and Id set
    HOST_MODAL             = 128, // index 0 before, 1 after a modal file dialog
    HOST_NUM_INPUTS        = 129,
    HOST_NUM_OUTPUTS       = 130, // output pins, the status pin last
    HOST_LOCK              = 131, // no Process of this effect until the matching unlock; nests
    HOST_UNLOCK            = 132,
};

// Host device sample widths reported by HOST_GET_SAMPLE_FORMAT.
constexpr int32_t HOST_SAMPLES_16BIT = 1;
constexpr int32_t HOST_SAMPLES_32BIT = 2;
