// For tests and benchmarks: the in-memory display, which shows nothing and
// takes keys from a script.
#pragma once

#include "platform/screen.h"

// The next InitGraph opens the in-memory display instead of probing.
void UseMemoryDisplay();
// A key is pressed just before KeyWaiting's call number `call` (counted from 1
// since InitGraph); it waits until it is read. 0 means no key.
void PressKeyAtPoll(long call);
// The number of KeyWaiting calls since InitGraph.
long KeyWaitingCalls();
// The number of lit positions when the scripted key was first seen; -1 before.
long LitCountAtKey();
// The screen the display shows.
const Screen& DisplayScreen();
