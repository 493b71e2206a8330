// The final pause on POSIX hosts, our own: when standard input and
// standard output are both terminals, a prompt (on a line of its own),
// then one key read in raw mode without echo, and whatever else the
// terminal holds already (the rest of an arrow key's escape sequence) is
// discarded, so that it does not reach the next command line. The
// terminal's settings come back afterwards, also when the input ends or a
// signal ends the program during the wait (the program then dies of that
// signal, as it would have). A stop during the wait gives the terminal
// back while stopped; on continuing the wait goes on in raw mode.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <span>

#include "runframe/output.hpp"
#include "runframe/pause.hpp"

namespace {

termios saved{};  // the settings to give back
termios raw{};    // the settings of the wait

void show(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// The signals the wait handles: the four that end the program, then the
// stop and the continue.
constexpr std::array<int, 6> kHandled = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
constexpr std::span<const int> kEnding(kHandled.data(), 4);

void on_ending(int signal);
void on_stop(int);
void on_continue(int);

// Sets our handler for `signal`, with the ending signals held while it
// runs and without SA_RESTART (so the wait's read sees EINTR); what was
// set before goes to `before` where asked.
void set_handler(int signal, struct sigaction* before) {
  struct sigaction action {};
  action.sa_handler = signal == SIGTSTP ? on_stop : signal == SIGCONT ? on_continue : on_ending;
  sigemptyset(&action.sa_mask);
  for (const int s : kEnding) sigaddset(&action.sa_mask, s);
  sigaction(signal, &action, before);
}

// Signal handlers: only async-signal-safe calls.
void on_ending(int signal) {
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  struct sigaction as_before {};
  as_before.sa_handler = SIG_DFL;
  sigemptyset(&as_before.sa_mask);
  sigaction(signal, &as_before, nullptr);
  raise(signal);  // delivered when this handler returns
}

void on_stop(int) {
  const int kept = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  signal(SIGTSTP, SIG_DFL);
  // Blocked while this handler runs: let it through, so that it stops the
  // program here, until continued.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  set_handler(SIGTSTP, nullptr);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  errno = kept;
}

void on_continue(int) {
  const int kept = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  errno = kept;
}

struct Handlers {
  struct sigaction before[kHandled.size()]{};

  Handlers() {
    for (std::size_t i = 0; i < kHandled.size(); ++i) set_handler(kHandled[i], &before[i]);
  }
  ~Handlers() {
    for (std::size_t i = 0; i < kHandled.size(); ++i) sigaction(kHandled[i], &before[i], nullptr);
  }
  Handlers(const Handlers&) = delete;
  Handlers& operator=(const Handlers&) = delete;
};

}  // namespace

void final_pause(const char* /*command*/) {
  std::fflush(stdout);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  {
    // The handlers and raw mode first, so that the wait is ready when the
    // prompt shows.
    const Handlers handlers;
    const bool waiting = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    show(Output::console_mid_line() ? "\n(press a key to finish) " : "(press a key to finish) ");
    if (waiting) {
      // A key (all the bytes it sent), the end of the input or an error
      // ends the wait; a signal that does not end the program does not.
      char key[64];
      while (read(STDIN_FILENO, key, sizeof key) < 0 && errno == EINTR) {
      }
      tcflush(STDIN_FILENO, TCIFLUSH);
      tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
  }
  show("\n");
}
