// For tests alone: the in-memory display in place of the probe, and a key
// pressed at a chosen moment. Opening the display for drawing without showing
// is in headless.h, seeding the generator in random.h.
#pragma once

// The next InitGraph opens the in-memory display instead of probing.
void UseMemoryDisplay();
// A key is pressed just before KeyWaiting's call number `call` (counted from 1
// since InitGraph); it waits until it is read. 0 means no key.
void PressKeyAtPoll(long call);
// The number of KeyWaiting calls since InitGraph.
long KeyWaitingCalls();
// The number of lit positions when the scripted key was first seen; -1 before.
long LitCountAtKey();
