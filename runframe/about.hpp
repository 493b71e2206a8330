// The two questions every program answers instead of running: "--help"
// (or "-h") and "--version", when exactly that is the first argument.
// The answer goes to standard output and the program ends (status 0, or
// 1 when the answer could not be written) without opening, creating or
// changing any file. Any other argument is
// ignored and the program runs as without arguments.
#pragma once

#include <string_view>

// `about` is the program's own part of the help text: what it reads, what
// it writes and where, whether it pauses; the name is the one begin_run
// gave. True when the first argument was one of the questions and has
// been answered: the caller returns exit_status().
bool answered(int argc, char** argv, std::string_view about);
