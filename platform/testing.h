// For tests and benchmarks: the in-memory display, which shows nothing, and a
// key pressed at a chosen moment. Seeding the generator is in random.h.
#pragma once

#include "platform/screen.h"

// The next InitGraph opens the in-memory display instead of probing.
void UseMemoryDisplay();
// Opens the in-memory display as the program opens its own (the drivers
// registered, the CGA mode), the first time it is called; later calls do nothing.
void OpenMemoryDisplay();
// A key is pressed just before KeyWaiting's call number `call` (counted from 1
// since InitGraph); it waits until it is read. 0 means no key.
void PressKeyAtPoll(long call);
// The number of KeyWaiting calls since InitGraph.
long KeyWaitingCalls();
// The number of lit positions when the scripted key was first seen; -1 before.
long LitCountAtKey();
// The screen the display shows; valid from the first InitGraph on.
const Screen& DisplayScreen();
