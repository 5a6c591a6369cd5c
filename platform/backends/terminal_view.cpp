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
#include "platform/picture.h"
#include "platform/backends/terminal_keys.h"

namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(33);  // at most 30 frames a second
constexpr int kEscapeWaitMs = 30;                         // for the rest of a key's escape sequence
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[2J";  // alternate screen, no cursor
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char kHint[] = "  -  press a key to end";

// What the signal handlers need to give the terminal back and take it again;
// written only while no handler can run.
termios saved_modes;
termios raw_modes;
volatile sig_atomic_t terminal_taken = 0;
volatile sig_atomic_t taken_before_stop = 0;
int resize_pipe[2] = {-1, -1};

// The ending handler runs on its own stack, so that a crash by stack overflow
// still gives the terminal back.
constexpr std::size_t kSignalStackBytes = 64 * 1024;
alignas(16) char signal_stack[kSignalStackBytes];
stack_t previous_signal_stack;

// Every signal whose default action ends the process, but SIGPIPE (which the
// program ignores) and SIGKILL (which cannot be caught); those inherited as
// ignored stay ignored.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
constexpr int kSignalCount = NSIG;
struct sigaction previous_actions[kSignalCount];
bool handled[kSignalCount] = {};

// Asks the view to measure the terminal and draw it whole again.
void RequestRedraw() {
  char byte = 1;
  ssize_t ignored = write(resize_pipe[1], &byte, 1);
  (void)ignored;
}

// The one place the terminal is given back. Async-signal-safe: only write,
// tcsetattr and tcflush. Keys typed after the last look are the program's, not
// the shell's, so unread input goes too.
void RestoreTerminal() {
  if (!terminal_taken) return;
  terminal_taken = 0;
  ssize_t ignored = write(STDOUT_FILENO, kLeave, sizeof kLeave - 1);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  tcflush(STDIN_FILENO, TCIFLUSH);
}

// Raw keys and the alternate screen. Async-signal-safe, as RestoreTerminal.
void TakeTerminal() {
  // Typed-ahead keys stay (TCSANOW): a key pressed at once still stops the drawing.
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes);
  terminal_taken = 1;
  ssize_t ignored = write(STDOUT_FILENO, kEnter, sizeof kEnter - 1);
  (void)ignored;
}

void SetAction(int signal_number, void (*handler)(int), int flags);

// The terminal is given back, then the signal does what it would have done.
void OnEndingSignal(int signal_number) {
  RestoreTerminal();
  SetAction(signal_number, SIG_DFL, 0);
  raise(signal_number);
}

// Stopped (kill -TSTP; Ctrl-Z is a key in the view): the shell gets its terminal back
// while the program is stopped, and the view comes back when it goes on.
void OnStop(int) {
  int saved_errno = errno;
  taken_before_stop = terminal_taken;
  RestoreTerminal();
  SetAction(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until SIGCONT
  SetAction(SIGTSTP, OnStop, SA_RESTART);
  if (taken_before_stop) {
    TakeTerminal();
    RequestRedraw();
  }
  errno = saved_errno;
}

// Going on after any stop, SIGSTOP included: the shell has set its own modes
// meanwhile, so the view takes the terminal again and is drawn anew.
void OnContinue(int) {
  int saved_errno = errno;
  if (terminal_taken) {
    TakeTerminal();
    RequestRedraw();
  }
  errno = saved_errno;
}

void OnResize(int) {
  int saved_errno = errno;
  RequestRedraw();
  errno = saved_errno;
}

// No other handler of the view's runs inside one; the signals a stopped
// terminal job needs (SIGTTOU, SIGTTIN) and those of a fault stay open.
void SetAction(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);
  for (int kept_open : {SIGTTOU, SIGTTIN, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    sigdelset(&action.sa_mask, kept_open);
  }
  sigaction(signal_number, &action, nullptr);
}

// Installs handler for signal_number unless it was ignored, keeping what was there.
void Handle(int signal_number, void (*handler)(int), int flags) {
  sigaction(signal_number, nullptr, &previous_actions[signal_number]);
  if (previous_actions[signal_number].sa_handler == SIG_IGN) return;
  handled[signal_number] = true;
  SetAction(signal_number, handler, flags);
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

class TerminalBackend : public Backend {
 public:
  TerminalBackend(const Screen& screen, const std::string& note) : screen_(screen), note_(note) {
    raw_modes = saved_modes;
    // Keys one at a time, unechoed, with Ctrl-C and Ctrl-Z as plain keys; a
    // read never waits, poll does the waiting.
    raw_modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw_modes.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP));
    raw_modes.c_cc[VMIN] = 0;
    raw_modes.c_cc[VTIME] = 0;
    stack_t stack{};
    stack.ss_sp = signal_stack;
    stack.ss_size = sizeof signal_stack;
    sigaltstack(&stack, &previous_signal_stack);
    for (int signal_number : kEndingSignals) Handle(signal_number, OnEndingSignal, SA_ONSTACK);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
      Handle(signal_number, OnEndingSignal, SA_ONSTACK);
    }
    Handle(SIGTSTP, OnStop, SA_RESTART);
    Handle(SIGCONT, OnContinue, SA_RESTART);
    Handle(SIGWINCH, OnResize, SA_RESTART);
    TakeTerminal();
    static bool restored_at_exit = std::atexit(RestoreTerminal) == 0;
    (void)restored_at_exit;
    Measure();
    Show();
  }

  ~TerminalBackend() override {
    RestoreTerminal();
    for (int signal_number = 1; signal_number < kSignalCount; ++signal_number) {
      if (!handled[signal_number]) continue;
      sigaction(signal_number, &previous_actions[signal_number], nullptr);
      handled[signal_number] = false;
    }
    sigaltstack(&previous_signal_stack, nullptr);
    close(resize_pipe[0]);
    close(resize_pipe[1]);
    resize_pipe[0] = resize_pipe[1] = -1;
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
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {resize_pipe[0], POLLIN, 0}};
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
    std::size_t used = TranslateTerminalInput(input_, false, keys);
    if (used < input_.size()) {
      // An escape sequence has begun; its other bytes are on their way.
      pollfd fd{STDIN_FILENO, POLLIN, 0};
      if (poll(&fd, 1, kEscapeWaitMs) > 0) ReadAvailable();
      used += TranslateTerminalInput(std::string_view(input_).substr(used), true, keys);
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

  void Measure() {
    winsize size{};
    columns_ = 80;
    rows_ = 24;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns_ = size.ws_col;
      rows_ = size.ws_row;
    }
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
    WriteAll(out);
  }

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
  return std::make_unique<TerminalBackend>(screen, note);
}
