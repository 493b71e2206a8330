// The final pause on Windows: the command processor's own pause command,
// with the exact text each program names. Its result is ignored; it shows
// its prompt (also into a pipe or a file) and returns at a key press or at
// the end of standard input. In a console window the prompt starts a line
// of its own; redirected output stays exactly what the program wrote.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "runframe/file.hpp"
#include "runframe/output.hpp"
#include "runframe/pause.hpp"

void final_pause(const char* command) {
  std::fflush(stdout);
  DWORD mode = 0;
  if (Output::console_mid_line() && GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
    (void)host::write(host::standard_output(), "\n", 1);
  }
  (void)std::system(command);
}
