// The signals that end the process, and what is undone before one does. A
// module that leaves something a user would find broken or left over (the
// terminal taken, a temporary file) adds its undoing once; whichever of the
// program's handlers catches an ending signal runs them all, then ends the
// process by the signal, as it would have ended:
//
//   AddUndoing(RemoveTheTemporary);  // async-signal-safe, harmless when there is nothing to undo
//   CatchEndingSignals();            // the ending signals still at their default action
//   ... a handler of the module's own: UndoAndEnd(signal_number);
#pragma once

#include <signal.h>

#include <vector>

// Every signal whose default action ends the process (by terminating it or
// dumping its core) and that can be caught: all but SIGKILL, the real-time
// ones among them. Not for a handler.
std::vector<int> EndingSignals();

// The same, as a set to block or to mask a handler with.
sigset_t EndingSignalSet();

// Runs undo, from a handler, before an ending signal ends the process; it must
// be async-signal-safe and do nothing when there is nothing to undo. Each
// undoing is added once however often it is asked; at most a few.
void AddUndoing(void (*undo)());

// Runs every undoing added, sets the signal's default action back and raises
// it again, so that it ends the process (with a core, where the default
// dumps one) once the handler returns. Async-signal-safe.
void UndoAndEnd(int signal_number);

// Catches each ending signal whose action is still the default, to UndoAndEnd.
// Signals the user has ignored (nohup, a background job's SIGINT), and those
// with a handler of someone else's (a window's close on SIGINT), stay as they are.
void CatchEndingSignals();
