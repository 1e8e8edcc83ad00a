#pragma once

// Interrupts of the command line: SIGINT, SIGTERM and SIGHUP natively; Ctrl-C, Ctrl-Break and the
// closing of the console (or the session) on win32. An interrupt never leaves a partial output:
//
// - The first one sets the flag that the render loop polls each block (InterruptRequested), and
//   removes at once every temporary file an output has open, so that nothing is left even if the
//   process dies before the loop looks. The outputs go on writing into their files, now unnamed
//   (on win32 a removed file keeps its name until its last handle closes, at the latest when the
//   process ends), until the loop discards them; their Commit fails ("interrupted"), and so does
//   every Open after it.
// - A second one ends the process at once, by the signal's default action (natively) or the
//   system's handler (win32): whoever presses Ctrl-C twice gets out even from a loop that stopped
//   polling. The temporary files went with the first.
// - Closing the console or ending the session (win32) removes the files and lets the system end
//   the process, as it does when the handler returns.
// A signal ignored when the program started (nohup, a background job) stays ignored. Standard
// output has no temporary file: an interrupt only stops it where it is.

namespace refhost::cli {

// Installs the handlers. Main thread, once, before the first output opens; again does nothing.
void InstallInterruptHandlers();

// True once an interrupt came. Any thread: one atomic load, cheap enough for every block.
bool InterruptRequested();

// The interrupt's signal number, for an exit status of 128 + it: SIGINT (2), SIGTERM (15) or
// SIGHUP (1); on win32 2 for Ctrl-C and Ctrl-Break, 15 for a closed console or an ended session.
// 0 while none came. Any thread.
int InterruptSignal();

} // namespace refhost::cli
