// The final pause on Windows: the command processor's own pause command,
// with the exact text each program names. Its result is ignored; it shows
// its prompt (also into a pipe or a file) and returns at a key press or at
// the end of standard input.
#include <cstdio>
#include <cstdlib>

#include "runframe/pause.hpp"

void final_pause(const char* command) {
  std::fflush(stdout);
  (void)std::system(command);
}
