// End-to-end harness: runs a real program the way a user does.
//
// Each run gets a fresh temporary directory holding the given input files
// and an "output.txt" pre-filled with junk (it must come out truncated or
// emptied). The program starts there with the given arguments (none by default), standard input
// from /dev/null and standard output and error captured.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct RunResult {
  std::string console;                // standard output, exact bytes
  std::string errors;                 // standard error, exact bytes
  std::optional<std::string> output;  // "output.txt", absent if not a file
  std::vector<std::string> files;     // names left in the directory, sorted
  int status = -1;                    // exit status, or -1 if killed
  long peak_kib = 0;                  // peak resident memory
  bool timed_out = false;
};

struct RunOptions {
  bool prefill_output = true;  // put junk into "output.txt" first
  // Runs in the directory before the program starts (e.g. make
  // "output.txt" a directory or read-only).
  std::string setup_shell;
  int timeout_seconds = 20;
  std::vector<std::string> arguments;  // after the program's own name
};

// Path of a built program of the suite.
std::string program_path(const std::string& name);

RunResult run_program(const std::string& name, const std::map<std::string, std::string>& files,
                      const RunOptions& options = {});

// Marks, in a table of cases, a run without any input file.
inline const std::string kNoFile = "<none>";

// The files of a run that reads `name`: that file with `bytes`, or no file
// at all when `bytes` is kNoFile.
std::map<std::string, std::string> input_file(const std::string& name, const std::string& bytes);

// The files a run must leave: the inputs given and "output.txt", sorted.
std::vector<std::string> expected_files(const std::map<std::string, std::string>& files);

// Runs `name` and checks the whole result: exit status 0, empty standard
// error, the exact console bytes, the exact "output.txt" bytes (nullopt:
// "output.txt" must not be a regular file afterwards) and, when the output
// is a file, that no other file appeared.
void expect_run(const std::string& name, const std::map<std::string, std::string>& files,
                const std::string& console, const std::optional<std::string>& output,
                const RunOptions& options = {});
