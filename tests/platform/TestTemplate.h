#pragma once

// A small dialog with one control of every kind the plug-in uses, for the platform tests.

#include "platform/DialogTemplate.h"

namespace platformtest {

enum ControlId {
    kSortedCombo = 101,
    kPlainCombo = 102,
    kSortedList = 103,
    kCheckBox = 104,
    kButton = 105,
    kEdit = 106,
    kNumberEdit = 107,
    kProgress = 108,
    kLabel = 109,
    kDisabledButton = 110,
    kHiddenLabel = 111,
};

const platform::DialogTemplate& TestDialogTemplate();

} // namespace platformtest
