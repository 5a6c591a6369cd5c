// The terminal view, for where no window can be opened: the screen in Unicode
// braille cells (2x4 dots each) at its true 4:3 shape, scaled to the terminal,
// with a status line under it. The view is one block of characters, and raw
// input with a few escape sequences is all the keyboard needs; the terminal
// itself, and giving it back on every way out, is platform/terminal's.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/backends/terminal_keys.h"
#include "platform/picture.h"
#include "platform/terminal.h"

namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(33);  // at most 30 frames a second
constexpr int kEscapeWaitMs = 30;  // for the rest of a key's escape sequence
constexpr char kHint[] = "  -  press a key to end";

class TerminalBackend : public Backend {
 public:
  TerminalBackend(std::unique_ptr<Terminal> terminal, const Screen& screen, const std::string& note)
      : terminal_(std::move(terminal)), screen_(screen), note_(note) {
    Measure();
    Show();
  }

  void Poll(KeyQueue& keys) override {
    ReadKeys(keys);
    if (TakeResize()) Measure();
    if (pacer_.Due(screen_.Version(), FramePacer::Clock::now())) Show();
  }

  void WaitForKey(KeyQueue& keys) override {
    waiting_ = true;
    Show();
    while (keys.Empty()) {
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {terminal_->RedrawFd(), POLLIN, 0}};
      int ready = poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        keys.PushExtended(
            ScanCode::kUnknown);  // the terminal has gone: nobody is left to press a key
        return;
      }
      if (TakeResize()) {
        Measure();
        Show();
      }
      if (fds[0].revents & POLLIN) ReadKeys(keys);
    }
  }

  void SetCaption(const char* text) override {
    caption_ = text;
    pacer_.Invalidate();
  }

  void Bell() override { WriteToTerminal("\a"); }

 private:
  bool TakeResize() { return terminal_->TakeRedraw(); }

  // Reads every byte waiting and turns whole keys into key characters.
  void ReadKeys(KeyQueue& keys) {
    ReadAvailable();
    std::size_t used = TranslateTerminalInput(input_, false, keys);
    if (used < input_.size()) {
      // An escape sequence has begun; its other bytes are on their way.
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      if (poll(&fd, 1, kEscapeWaitMs) > 0) ReadAvailable();
      used += TranslateTerminalInput(std::string_view(input_).substr(used), true, keys);
    }
    input_.erase(0, used);
  }

  void ReadAvailable() { terminal_->ReadAvailable(input_); }

  void Measure() {
    terminal_->Measure(columns_, rows_);
    layout_ = FitBraille(columns_, rows_);
    must_clear_ = true;
    pacer_.Invalidate();
  }

  void Show() {
    pacer_.Shown(screen_.Version(), FramePacer::Clock::now());
    std::string out;
    if (must_clear_) out += "\x1b[2J";
    must_clear_ = false;
    std::vector<std::string> cells = BrailleRows(screen_, layout_);
    for (std::size_t cy = 0; cy < cells.size(); ++cy) {
      out += "\x1b[" + std::to_string(cy + 1) + ";" + std::to_string(layout_.left + 1) + "H";
      out += cells[cy];
    }
    // The hint before the note, so that a narrow terminal cuts the note.
    std::string status = caption_;
    if (waiting_) status += kHint;
    if (!note_.empty()) status += "  (" + note_ + ")";
    if (static_cast<int>(status.size()) > columns_)
      status.resize(static_cast<std::size_t>(columns_));
    out += "\x1b[" + std::to_string(rows_) + ";1H\x1b[2K" + status;
    WriteToTerminal(out);
  }

  std::unique_ptr<Terminal> terminal_;  // given back, on every path, when the view goes
  const Screen& screen_;
  const std::string note_;
  std::string input_;
  std::string caption_;
  bool waiting_ = false;
  bool must_clear_ = true;
  FramePacer pacer_{kFrameInterval};
  int columns_ = 80;
  int rows_ = 24;
  BrailleLayout layout_{};
};

}  // namespace

std::unique_ptr<Backend> OpenTerminalBackend(const Screen& screen, const std::string& note,
                                             std::string& why_not) {
  std::unique_ptr<Terminal> terminal = Terminal::Open("", "", why_not);
  if (!terminal) return nullptr;
  return std::make_unique<TerminalBackend>(std::move(terminal), screen, note);
}
