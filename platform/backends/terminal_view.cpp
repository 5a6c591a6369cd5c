// The terminal view, for where no window can be opened: the screen in Unicode
// braille cells (2x4 dots each) at its true 4:3 shape, scaled to the terminal,
// with a status line under it. Plain termios and escape sequences: the view is
// one block of characters, and raw input with a few escape sequences is all
// the keyboard needs.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kFrameInterval = std::chrono::milliseconds(33);  // at most 30 frames a second
constexpr int kEscapeWaitMs = 30;                         // for the rest of a key's escape sequence
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[2J";  // alternate screen, no cursor
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char kHint[] = "  -  press a key to end";
constexpr int kUnknownKeyCode = 0xFF;

// What a signal handler needs to give the terminal back; written only while no
// handler can run.
termios saved_modes;
volatile sig_atomic_t terminal_taken = 0;
int resize_pipe[2] = {-1, -1};

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                              SIGBUS, SIGFPE,  SIGILL, SIGABRT};
struct sigaction previous_actions[sizeof kEndingSignals / sizeof kEndingSignals[0]];
struct sigaction previous_resize_action;

// Async-signal-safe: only write and tcsetattr.
void RestoreTerminal() {
  if (!terminal_taken) return;
  terminal_taken = 0;
  ssize_t ignored = write(STDOUT_FILENO, kLeave, sizeof kLeave - 1);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

// The terminal is given back, then the signal does what it would have done.
void OnEndingSignal(int signal_number) {
  RestoreTerminal();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void OnResize(int) {
  int saved_errno = errno;
  char byte = 1;
  ssize_t ignored = write(resize_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

void WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal has gone; nothing more can be shown
    done += static_cast<std::size_t>(n);
  }
}

// The program's code for a key that a terminal sends as an escape sequence:
// final byte and first parameter of ESC [ ... or ESC O ...
int ExtendedCode(char final_byte, int parameter) {
  switch (final_byte) {
    case 'A':
      return 72;
    case 'B':
      return 80;
    case 'C':
      return 77;
    case 'D':
      return 75;
    case 'H':
      return 71;
    case 'F':
      return 79;
    case 'P':
      return 59;
    case 'Q':
      return 60;
    case 'R':
      return 61;
    case 'S':
      return 62;
    case '~':
      switch (parameter) {
        case 1:
        case 7:
          return 71;
        case 2:
          return 82;
        case 3:
          return 83;
        case 4:
        case 8:
          return 79;
        case 5:
          return 73;
        case 6:
          return 81;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
          return 59 + parameter - 11;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
          return 64 + parameter - 17;
        case 23:
          return 133;
        case 24:
          return 134;
        default:
          return kUnknownKeyCode;
      }
    default:
      return kUnknownKeyCode;
  }
}

class TerminalBackend : public Backend {
 public:
  explicit TerminalBackend(const Screen& screen) : screen_(screen) {
    termios raw = saved_modes;
    // Keys one at a time, unechoed, with Ctrl-C and Ctrl-Z as plain keys; a
    // read never waits, poll does the waiting.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &action, &previous_actions[i]);
    }
    action.sa_handler = OnResize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, &previous_resize_action);
    // Typed-ahead keys stay (TCSANOW): a key pressed at once still stops the drawing.
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    terminal_taken = 1;
    static bool restored_at_exit = std::atexit(RestoreTerminal) == 0;
    (void)restored_at_exit;
    WriteAll(kEnter);
    Measure();
    Draw();
  }

  ~TerminalBackend() override {
    RestoreTerminal();
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &previous_actions[i], nullptr);
    }
    sigaction(SIGWINCH, &previous_resize_action, nullptr);
    close(resize_pipe[0]);
    close(resize_pipe[1]);
    resize_pipe[0] = resize_pipe[1] = -1;
  }

  void Poll(KeyQueue& keys) override {
    ReadKeys(keys);
    if (TakeResize()) Measure();
    if ((must_redraw_ || screen_.Version() != shown_version_) &&
        Clock::now() - last_frame_ >= kFrameInterval) {
      Draw();
    }
  }

  void WaitForKey(KeyQueue& keys) override {
    waiting_ = true;
    Draw();
    while (keys.Empty()) {
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {resize_pipe[0], POLLIN, 0}};
      int ready = poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        keys.Push(kUnknownKeyCode);  // the terminal has gone: nobody is left to press a key
        return;
      }
      if (TakeResize()) {
        Measure();
        Draw();
      }
      if (fds[0].revents & POLLIN) ReadKeys(keys);
    }
  }

  void SetCaption(const char* text) override {
    caption_ = text;
    must_redraw_ = true;
  }

  void Bell() override { WriteAll("\a"); }

 private:
  bool TakeResize() {
    char bytes[64];
    bool resized = false;
    while (read(resize_pipe[0], bytes, sizeof bytes) > 0) resized = true;
    return resized;
  }

  // Reads every byte waiting and turns whole keys into key characters.
  void ReadKeys(KeyQueue& keys) {
    ReadAvailable();
    std::size_t used = ParseKeys(keys, false);
    if (used < input_.size()) {
      // An escape sequence has begun; its other bytes are on their way.
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      if (poll(&fd, 1, kEscapeWaitMs) > 0) ReadAvailable();
      used = ParseKeys(keys, true);
    }
    input_.erase(0, used);
  }

  void ReadAvailable() {
    char bytes[256];
    ssize_t n;
    while ((n = read(STDIN_FILENO, bytes, sizeof bytes)) > 0) {
      input_.append(bytes, static_cast<std::size_t>(n));
    }
  }

  // Pushes the keys in input_, and gives how many bytes they used. Unless
  // `all`, an escape sequence cut short stays unread.
  std::size_t ParseKeys(KeyQueue& keys, bool all) {
    std::size_t i = 0;
    const std::size_t n = input_.size();
    while (i < n) {
      unsigned char byte = static_cast<unsigned char>(input_[i]);
      if (byte != 0x1b) {
        // A character of several UTF-8 bytes is one key.
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        keys.Push(byte);
        i += std::min(length, n - i);
        continue;
      }
      if (i + 1 == n) {
        if (!all) return i;
        keys.Push(0x1b);
        return n;
      }
      char kind = input_[i + 1];
      if (kind != '[' && kind != 'O') {  // Alt with a key
        keys.Push(0, static_cast<unsigned char>(kind));
        i += 2;
        continue;
      }
      std::size_t j = i + 2;
      int parameter = 0;
      bool first_parameter = true;
      while (j < n && !(input_[j] >= 0x40 && input_[j] <= 0x7e)) {
        if (input_[j] == ';') first_parameter = false;
        if (first_parameter && input_[j] >= '0' && input_[j] <= '9' && parameter < 1000) {
          parameter = parameter * 10 + (input_[j] - '0');
        }
        ++j;
      }
      if (j == n) {
        if (!all) return i;
        keys.Push(0, kUnknownKeyCode);
        return n;
      }
      keys.Push(0, ExtendedCode(input_[j], parameter));
      i = j + 1;
    }
    return n;
  }

  void Measure() {
    winsize size{};
    columns_ = 80;
    rows_ = 24;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns_ = size.ws_col;
      rows_ = size.ws_row;
    }
    // Braille dots are square in a cell twice as high as it is wide, so the
    // picture is 4:3 in dots.
    int dots_wide = std::min(2 * columns_, 4 * (rows_ - 1) * 4 / 3);
    int dots_high = std::max(0, dots_wide * 3 / 4);
    dot_columns_ = Spans(std::max(dots_wide, 0), Screen::kWidth);
    dot_rows_ = Spans(dots_high, Screen::kHeight);
    cells_wide_ = (dots_wide + 1) / 2;
    cells_high_ = (dots_high + 3) / 4;
    left_ = (columns_ - cells_wide_) / 2;
    must_clear_ = true;
  }

  bool DotLit(int dx, int dy) const {
    if (dx >= static_cast<int>(dot_columns_.size()) || dy >= static_cast<int>(dot_rows_.size())) {
      return false;
    }
    const Span& column = dot_columns_[static_cast<std::size_t>(dx)];
    const Span& row = dot_rows_[static_cast<std::size_t>(dy)];
    // A dot is lit when any pixel under it is, so none vanishes at small sizes.
    return screen_.AnyLit(column.first, row.first, column.last, row.last);
  }

  void Draw() {
    static constexpr int kDotBits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    must_redraw_ = false;
    last_frame_ = Clock::now();
    shown_version_ = screen_.Version();
    std::string out;
    out.reserve(static_cast<std::size_t>(cells_wide_ * cells_high_ * 3 + 256));
    if (must_clear_) out += "\x1b[2J";
    must_clear_ = false;
    for (int cy = 0; cy < cells_high_; ++cy) {
      out += "\x1b[" + std::to_string(cy + 1) + ";" + std::to_string(left_ + 1) + "H";
      for (int cx = 0; cx < cells_wide_; ++cx) {
        int bits = 0;
        for (int j = 0; j < 4; ++j) {
          for (int i = 0; i < 2; ++i) {
            if (DotLit(2 * cx + i, 4 * cy + j)) bits |= kDotBits[j][i];
          }
        }
        if (bits == 0) {
          out += ' ';
        } else {
          int code = 0x2800 + bits;  // three bytes of UTF-8
          out += static_cast<char>(0xE0 | (code >> 12));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
      }
    }
    std::string status = caption_ + (waiting_ ? kHint : "");
    if (static_cast<int>(status.size()) > columns_)
      status.resize(static_cast<std::size_t>(columns_));
    out += "\x1b[" + std::to_string(rows_) + ";1H\x1b[2K" + status;
    WriteAll(out);
  }

  const Screen& screen_;
  std::string input_;
  std::string caption_;
  bool waiting_ = false;
  bool must_redraw_ = false;
  bool must_clear_ = true;
  Clock::time_point last_frame_{};
  uint64_t shown_version_ = 0;
  int columns_ = 80;
  int rows_ = 24;
  int cells_wide_ = 0;
  int cells_high_ = 0;
  int left_ = 0;
  std::vector<Span> dot_columns_;
  std::vector<Span> dot_rows_;
};

}  // namespace

std::unique_ptr<Backend> OpenTerminalBackend(const Screen& screen, std::string& why_not) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    why_not = "standard input and output are not both a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (!term || !*term || std::strcmp(term, "dumb") == 0) {
    why_not = "the terminal cannot place characters (TERM is dumb or unset)";
    return nullptr;
  }
  if (tcgetattr(STDIN_FILENO, &saved_modes) != 0 || pipe(resize_pipe) != 0) {
    why_not = std::strerror(errno);
    return nullptr;
  }
  for (int fd : resize_pipe) {
    fcntl(fd, F_SETFL, O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return std::make_unique<TerminalBackend>(screen);
}
