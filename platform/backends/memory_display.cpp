// The in-memory display: the screen alone, shown nowhere, with no keyboard.
#include "platform/backend.h"

namespace {

class MemoryBackend : public Backend {
 public:
  void Poll(KeyQueue&) override {}
  // Nothing can arrive while waiting, so a wait with no key would last for ever.
  void WaitForKey(KeyQueue& keys) override { keys.Push(' '); }
  void SetCaption(const char*) override {}
};

}  // namespace

std::unique_ptr<Backend> OpenMemoryBackend() {
  return std::make_unique<MemoryBackend>();
}
