// The final pause: the console waits for a key press before the program
// ends, so that a console window opened for the run stays readable.
//
// On a host whose command processor has a pause command (Windows) the
// exact command text ("pause" or "PAUSE") is handed to it and its result
// is ignored. Elsewhere the wait is our own: when standard input and
// standard output are both terminals, a short prompt is shown and one key
// press is awaited (raw mode, no echo, the terminal settings restored
// afterwards, also when the input ends or a signal ends the program during
// the wait), then a line break. When either is not a terminal there is
// neither prompt nor wait. Console text written before the call is flushed
// first, so it is visible before the prompt.
#pragma once

void final_pause(const char* command);
