// The test hooks: they set the platform up, and nothing in the platform calls
// back into them but the scripted key.
#include "platform/testing.h"

#include "platform/services.h"

namespace {

constexpr int kDisplayPollStride = 64;  // as PlatformState starts

long key_at_call = 0;
long lit_at_key = -1;

// The scripted key, pressed just before KeyWaiting's call number key_at_call.
void PressScriptedKey(KeyQueue& keys) {
  if (lit_at_key < 0 && platform.key_waiting_calls >= key_at_call) {
    lit_at_key = platform.screen->CountLit();
    keys.Push(' ');
  }
}

}  // namespace

void UseMemoryDisplay() {
  platform.memory_display_wanted = true;
}

void PressKeyAtPoll(long call) {
  key_at_call = call;
  lit_at_key = -1;
  // A scripted key is seen by exactly the call it is meant for; otherwise the
  // display is asked as seldom as a real one.
  platform.scripted_keys = call > 0 ? PressScriptedKey : nullptr;
  platform.poll_stride = call > 0 ? 1 : kDisplayPollStride;
  platform.calls_before_look = 1;
}

long LitCountAtKey() {
  return lit_at_key;
}

long KeyWaitingCalls() {
  return platform.key_waiting_calls;
}
