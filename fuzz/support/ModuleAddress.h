#pragma once

// Which code is the module's: the interposed C library functions of the fuzz targets act on the
// module's own calls only, and leave libFuzzer's, the sanitizers' and the host's alone.

namespace fuzzsupport {

// Remembers the loaded module that `anyAddressInModule` lies in. Called once, at start-up.
void RememberModule(const void* anyAddressInModule);

// True when `address` (a return address) lies in the remembered module. Any thread.
bool InModule(const void* address);

} // namespace fuzzsupport
