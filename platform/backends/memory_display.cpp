// The in-memory display: the screen alone, with keys from a script.
#include "platform/backend.h"
#include "platform/testing.h"

namespace {

long key_at_poll = 0;
long lit_at_key = -1;

class MemoryBackend : public Backend {
 public:
  explicit MemoryBackend(const Screen& screen) : screen_(screen) {}
  // A scripted key is seen by exactly the call it is meant for; otherwise the
  // display is asked as seldom as a real one.
  int PollStride() const override { return key_at_poll > 0 ? 1 : 64; }
  void Poll(KeyQueue& keys) override {
    if (key_at_poll > 0 && lit_at_key < 0 && KeyWaitingCalls() >= key_at_poll) {
      lit_at_key = screen_.CountLit();
      keys.Push(' ');
    }
  }
  // Nothing can arrive while waiting, so a wait with no key would last for ever.
  void WaitForKey(KeyQueue& keys) override { keys.Push(' '); }
  void SetCaption(const char*) override {}

 private:
  const Screen& screen_;
};

}  // namespace

void PressKeyAtPoll(long call) {
  key_at_poll = call;
  lit_at_key = -1;
}

long LitCountAtKey() {
  return lit_at_key;
}

std::unique_ptr<Backend> OpenMemoryBackend(const Screen& screen) {
  return std::make_unique<MemoryBackend>(screen);
}
