/*
 * Keeps the console readable at the end of a run, through the command processor on Windows and
 * through a direct one-key terminal read elsewhere.
 */
#include "runframe/pause.hpp"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32

void pausa(const char* command) {
  std::fflush(stdout);
  (void)std::system(command);
}

#else

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

void write_all(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace

void pausa(const char* /*command*/) {
  std::fflush(stdout);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  write_all("(press a key to finish) ");
  termios raw = saved;
  // Without ICANON a key arrives before Enter is pressed, and VMIN 1 with VTIME 0 makes the read
  // block until one byte comes.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
    char key = 0;
    // One byte, the end of the input or an error ends the wait.
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
  write_all("\n");
}

#endif
