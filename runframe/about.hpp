// The two questions every program answers instead of running: "--help"
// (or "-h") and "--version", when exactly that is the first argument.
// The answer goes to standard output and the program ends with status 0
// without opening, creating or changing any file. Any other argument is
// ignored and the program runs as without arguments.
#pragma once

#include <string_view>

// `about` is the program's own part of the help text: what it reads, what
// it writes and where, whether it pauses. True when the first argument
// was one of the questions and has been answered: the caller returns 0.
bool answered(int argc, char** argv, std::string_view name, std::string_view about);
