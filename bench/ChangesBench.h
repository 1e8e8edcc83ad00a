#pragma once

// The benchmarks of changes while playing and of many instances at once (ChangesBench.cpp):
// PacedChanges/<case>/64 and ManyStreams/128.

namespace bench {

void RegisterChangeBenchmarks();

} // namespace bench
