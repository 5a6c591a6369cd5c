// The terminal taken for a full-screen view, and given back on every way out.
#include "platform/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/ending_signals.h"

namespace {

constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[2J";  // alternate screen, no cursor
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr int kEscape = 0x1b;

// What the signal handlers need to give the terminal back and take it again;
// written only while no handler can run.
termios saved_modes;
termios raw_modes;
volatile sig_atomic_t terminal_taken = 0;
volatile sig_atomic_t taken_before_stop = 0;
bool terminal_open = false;
int redraw_pipe[2] = {-1, -1};
constexpr std::size_t kMostModeBytes = 256;
char enter_text[kMostModeBytes];
std::size_t enter_length = 0;
char leave_text[kMostModeBytes];
std::size_t leave_length = 0;

// The ending handler runs on its own stack, so that a crash by stack overflow
// still gives the terminal back.
constexpr std::size_t kSignalStackBytes = 64 * 1024;
alignas(16) char signal_stack[kSignalStackBytes];
stack_t previous_signal_stack;

constexpr int kSignalCount = NSIG;
struct sigaction previous_actions[kSignalCount];
bool handled[kSignalCount] = {};

void RequestRedraw() {
  char byte = 1;
  ssize_t ignored = write(redraw_pipe[1], &byte, 1);
  (void)ignored;
}

// The one place the terminal is given back. Async-signal-safe: only write,
// tcsetattr and tcflush. Keys typed after the last look are the program's, not
// the shell's, so unread input goes too.
void RestoreTerminal() {
  if (!terminal_taken) return;
  terminal_taken = 0;
  ssize_t ignored = write(STDOUT_FILENO, leave_text, leave_length);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  tcflush(STDIN_FILENO, TCIFLUSH);
}

// Raw keys and the alternate screen. Async-signal-safe, as RestoreTerminal.
void TakeTerminal() {
  // Typed-ahead keys stay (TCSANOW): a key pressed at once is still read.
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes);
  terminal_taken = 1;
  ssize_t ignored = write(STDOUT_FILENO, enter_text, enter_length);
  (void)ignored;
}

void SetAction(int signal_number, void (*handler)(int), int flags);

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

// Copies the pieces into a handler's buffer; false when they do not fit.
bool Join(std::string_view first, std::string_view second, char* out, std::size_t& length) {
  if (first.size() + second.size() > kMostModeBytes) return false;
  std::copy(first.begin(), first.end(), out);
  std::copy(second.begin(), second.end(), out + first.size());
  length = first.size() + second.size();
  return true;
}

}  // namespace

std::unique_ptr<Terminal> Terminal::Open(std::string_view enter, std::string_view leave,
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
  if (terminal_open || !Join(kEnterScreen, enter, enter_text, enter_length) ||
      !Join(leave, kLeaveScreen, leave_text, leave_length)) {
    why_not = "the terminal is taken already";
    return nullptr;
  }
  if (tcgetattr(STDIN_FILENO, &saved_modes) != 0 || pipe(redraw_pipe) != 0) {
    why_not = std::strerror(errno);
    return nullptr;
  }
  for (int fd : redraw_pipe) {
    fcntl(fd, F_SETFL, O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  terminal_open = true;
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
  // A signal that ends the process gives the terminal back first, and undoes
  // whatever else the program has added (a temporary file removed); those
  // inherited as ignored (SIGPIPE, by the programs) stay ignored.
  AddUndoing(RestoreTerminal);
  for (int signal_number : EndingSignals()) Handle(signal_number, UndoAndEnd, SA_ONSTACK);
  Handle(SIGTSTP, OnStop, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
  Handle(SIGWINCH, OnResize, SA_RESTART);
  TakeTerminal();
  static bool restored_at_exit = std::atexit(RestoreTerminal) == 0;
  (void)restored_at_exit;
  return std::unique_ptr<Terminal>(new Terminal);
}

Terminal::~Terminal() {
  RestoreTerminal();
  for (int signal_number = 1; signal_number < kSignalCount; ++signal_number) {
    if (!handled[signal_number]) continue;
    sigaction(signal_number, &previous_actions[signal_number], nullptr);
    handled[signal_number] = false;
  }
  sigaltstack(&previous_signal_stack, nullptr);
  close(redraw_pipe[0]);
  close(redraw_pipe[1]);
  redraw_pipe[0] = redraw_pipe[1] = -1;
  terminal_open = false;
}

int Terminal::RedrawFd() const {
  return redraw_pipe[0];
}

bool Terminal::TakeRedraw() {
  char bytes[64];
  bool asked = false;
  while (read(redraw_pipe[0], bytes, sizeof bytes) > 0) asked = true;
  return asked;
}

void Terminal::Measure(int& columns, int& rows) const {
  winsize size{};
  columns = 80;
  rows = 24;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
}

void Terminal::ReadAvailable(std::string& input) const {
  char bytes[256];
  ssize_t n;
  while ((n = read(STDIN_FILENO, bytes, sizeof bytes)) > 0) {
    input.append(bytes, static_cast<std::size_t>(n));
  }
}

void WriteToTerminal(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal has gone; nothing more can be shown
    done += static_cast<std::size_t>(n);
  }
}

TerminalToken NextTerminalToken(std::string_view input, bool complete) {
  TerminalToken token;
  const std::size_t n = input.size();
  unsigned char byte = static_cast<unsigned char>(input[0]);
  if (byte != kEscape) {
    // A character of several UTF-8 bytes is one key.
    std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    token.Type = TerminalToken::Kind::kCharacter;
    token.Byte = byte;
    token.Length = std::min(length, n);
    return token;
  }
  if (n == 1) {
    if (complete) {
      token.Type = TerminalToken::Kind::kEscape;
      token.Byte = byte;
      token.Length = 1;
    }
    return token;
  }
  char kind = input[1];
  if (kind != '[' && kind != 'O') {
    token.Type = TerminalToken::Kind::kAlt;
    token.Byte = static_cast<unsigned char>(kind);
    token.Length = 2;
    return token;
  }
  std::size_t j = 2;
  while (j < n && !(input[j] >= 0x40 && input[j] <= 0x7e)) ++j;
  if (j == n) {
    if (complete) {
      token.Type = TerminalToken::Kind::kCutSequence;
      token.Length = n;
    }
    return token;
  }
  token.Type = TerminalToken::Kind::kSequence;
  token.Final = input[j];
  token.Parameters = input.substr(2, j - 2);
  token.Length = j + 1;
  return token;
}

int FirstParameter(std::string_view parameters) {
  int parameter = 0;
  for (char ch : parameters) {
    if (ch == ';') break;
    if (ch >= '0' && ch <= '9' && parameter < 1000) parameter = parameter * 10 + (ch - '0');
  }
  return parameter;
}
