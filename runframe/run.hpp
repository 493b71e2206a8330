// The whole life of a run, the same for every program. A program gives
// its help text, its body, its vector kernel (if it has one beside the
// reader's) and, for a copy, the reader's larger buffer; its name, the
// file it reads and its pause come from the build's list of the programs
// (SUITE_PROGRAM, SUITE_INPUT, SUITE_PAUSE, which the entry file's run()
// below passes on), so an entry file is its description and its body.
//
// run() then:
//   0. refuses a PUZZLESUITE_CPU that names no level (runframe/cpu.hpp):
//      one line naming the variable and the levels, the pause, status 1,
//      and no file touched;
//   1. answers "--help" (or "-h") and "--version" (which adds the vector
//      level and each kernel's paths), wherever among the arguments the
//      first of them stands, and ends without touching any file; any
//      other argument is ignored;
//   2. when "output.txt" names the input file itself (a hard or symbolic
//      link to it, told by the names before either is opened, whatever
//      their permissions), reads, computes and writes nothing: one line,
//      status 1, and the pause; else opens the input and creates
//      "output.txt" or empties it (a symbolic link is followed, and what
//      it names created when missing);
//   3. runs the body, which reads the input and writes into `result`
//      ("output.txt") and `console` (standard output);
//   4. closes the files: the console first, then "output.txt", so that a
//      console that takes no text (a closed pipe) still leaves the result
//      in full;
//   5. pauses where the program pauses, and returns the exit status.
// Memory that runs out anywhere in 2 to 4 is a failure of the input: one
// line "PROGRAM: INPUT: Cannot allocate memory", nothing more on the
// console, "output.txt" left empty (never a part of a result), then the
// pause and status 1. Every other failure is a file's (runframe/report.hpp).
#pragma once

#include <string_view>

#include "runframe/input.hpp"
#include "runframe/output.hpp"
#include "runframe/paths.hpp"

// A program as the build's list of the programs gives it.
struct SuiteProgram {
  const char* name;
  const char* input;  // the file it reads
  const char* pause;  // its pause command, "" for none
};

struct Program {
  std::string_view about;  // what it reads and writes, whether it pauses
  void (*body)(Input& in, Output& result, Output& console);
  const Kernel* kernel = nullptr;  // its vector kernel beside the reader's
  // How much the reader asks for a read: Input::kCopyBuffer for a
  // program that writes every block it reads.
  std::size_t input_buffer = Input::kTokenBuffer;
};

int run(const Program& program, const SuiteProgram& listed, int argc, char** argv);

#if defined(SUITE_PROGRAM) && defined(SUITE_INPUT) && defined(SUITE_PAUSE)
// The run of the program this entry file is built as.
static inline int run(const Program& program, int argc, char** argv) {
  return run(program, SuiteProgram{SUITE_PROGRAM, SUITE_INPUT, SUITE_PAUSE}, argc, argv);
}
#endif
