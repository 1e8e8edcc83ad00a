// What a child process is to its caller on both systems; the system's part is in SpawnPosix.cpp
// and SpawnWin32.cpp.

#include "Spawn.h"

namespace refhost::spawn {

Process::~Process()
{
    // Nothing of the child's outlives the object: not the child, not what its group started, and
    // no zombie waiting to be reaped.
    if (Child && !Ended) {
        Kill();
        Wait();
    }
    if (Group)
        KillGroup();
    ReleaseChild();
    for (Handle& pipe : Pipes)
        Close(std::exchange(pipe, kNoHandle));
}

void Process::CloseInput() { Close(std::exchange(Pipes[0], kNoHandle)); }
void Process::CloseOutput() { Close(std::exchange(Pipes[1], kNoHandle)); }

} // namespace refhost::spawn
