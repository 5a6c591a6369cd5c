// The program's key characters as the backends deliver them: a queue of
// characters, and the PC scan codes that follow a 0 for a key outside ASCII.
// Each backend turns its native events into these at its edge.
#pragma once

// The second character of an extended key: the PC's scan code where it has one.
enum class ScanCode : int {
  kF1 = 59,  // F1 .. F10 are 59 .. 68
  kF10 = 68,
  kHome = 71,
  kUp = 72,
  kPageUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPageDown = 81,
  kInsert = 82,
  kDelete = 83,
  kF11 = 133,
  kF12 = 134,
  kUnknown = 0xFF,  // a key the program has no code for
};

// The function key F1 .. F12 as a scan code; n in 1 .. 12.
constexpr ScanCode FunctionKey(int n) {
  return n <= 10 ? static_cast<ScanCode>(static_cast<int>(ScanCode::kF1) + n - 1)
                 : static_cast<ScanCode>(static_cast<int>(ScanCode::kF11) + n - 11);
}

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
  // Adds an extended key: 0, then its scan code.
  void PushExtended(ScanCode code) { Push(0, static_cast<int>(code)); }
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
