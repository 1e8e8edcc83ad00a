#pragma once

#include "platform/DialogTemplate.h"

// The control dialog's template, as data. Mirrors resources/Tessaron.rc.
extern const platform::DialogTemplate kTessaronDialogTemplate;
