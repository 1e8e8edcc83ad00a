#pragma once

// The user at the effect's dialog: the toolkit's driver, which moves the focus out of a field to
// the first usable of "Load File ...", Loop and Rewind, as Tab does.

#include "DialogDriver.h"
#include "resource.h"

namespace testsupport {

inline refhost::DialogDriver DialogUser(platform::WindowHandle dialog)
{
    return refhost::DialogDriver(dialog, {IDC_LOAD_FILE, IDC_LOOP, IDC_REWIND});
}

} // namespace testsupport
