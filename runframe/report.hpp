// How a run that fails says so. What the input file says never fails a
// run (bad tokens, short files, any bytes: the programs' own rules give
// the result). A file the run cannot use does: an input that cannot be
// opened or read, an "output.txt" that cannot be created, emptied,
// written or closed, a console that cannot be written, memory that runs
// out while the input is processed. The first failure of each file is
// reported on standard error as one line,
//   PROGRAM: FILE: REASON
// (the console is "standard output"; REASON is the host's error text),
// the run goes on as far as it can, and its exit status is 1. Reporting
// allocates nothing, so it works when memory has run out.
#pragma once

#include <string_view>

// Starts the run of `program` (the name its reports carry; it lasts the
// run), before any file is opened.
void begin_run(std::string_view program);

// Reports the failure of `file` (a name that lasts the run) with the errno
// value `error`, unless that file has failed already.
void report_failure(std::string_view file, int error);
// The same with a reason of the program's own, given in pieces that
// follow one another on the line.
void report_failure(std::string_view file, std::string_view reason,
                    std::string_view reason_more = {}, std::string_view reason_end = {});

// 0, or 1 once a failure was reported: what main returns.
int exit_status();

// The name reports give the console.
inline constexpr std::string_view kConsoleName = "standard output";
