// What a display backend provides: it shows the screen that the platform owns
// and turns its native input into the program's key characters. One backend is
// open at a time, between InitGraph and CloseDisplay.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/screen.h"

// The key characters waiting to be read, oldest first.
class KeyQueue {
 public:
  bool Empty() const { return count_ == 0; }
  // Adds one key of one or two characters; a key that does not fit whole is dropped.
  void Push(int first, int second = -1) {
    int needed = second < 0 ? 1 : 2;
    if (count_ + needed > kCapacity) return;
    Put(first);
    if (second >= 0) Put(second);
  }
  int Pop() {
    int ch = chars_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return ch;
  }
  void Clear() { head_ = count_ = 0; }

 private:
  static constexpr int kCapacity = 64;
  void Put(int ch) {
    chars_[(head_ + count_) % kCapacity] = ch;
    ++count_;
  }
  int chars_[kCapacity] = {};
  int head_ = 0;
  int count_ = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // KeyWaiting calls between two looks at the clock; 1 asks Poll on every call.
  virtual int PollStride() const { return 64; }
  // Takes what the user did since the last call, without waiting, and shows the
  // screen when a frame is due.
  virtual void Poll(KeyQueue& keys) = 0;
  // Waits without using the processor until keys holds a key, showing the
  // screen whenever it needs it.
  virtual void WaitForKey(KeyQueue& keys) = 0;
  virtual void SetCaption(const char* text) = 0;
  // Sounds the tone where no audio device could be opened.
  virtual void Bell() {}
  // Lets delay_ms pass without using the processor.
  virtual void Delay(int delay_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  }
};

// Each gives an open backend over screen, or null and the reason in why_not.
std::unique_ptr<Backend> OpenWindowBackend(const Screen& screen, std::string& why_not);
std::unique_ptr<Backend> OpenTerminalBackend(const Screen& screen, std::string& why_not);
std::unique_ptr<Backend> OpenMemoryBackend(const Screen& screen);

#ifdef __EMSCRIPTEN__
// The seed the page's address fixes, for reproducing a picture; false when none.
bool PageSeed(uint64_t& seed);
#endif
