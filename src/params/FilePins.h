#pragma once

#include <cstdint>

class PlugIn;

// Makes the channel pins match a new file's channel count. New pins take output pin 0's format;
// with no channel pin they take the dialog's settings, and when those describe no pin (a Count
// or Flags of 0) nothing is added or removed. The caller holds the host's lock.
void MatchChannelPinsToFile(PlugIn& effect, int32_t channels);
