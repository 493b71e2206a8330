// End-to-end harness: runs a real program the way a user does.
//
// Each run gets a fresh temporary directory holding the given input files
// and an "output.txt" pre-filled with junk (it must come out truncated or
// emptied). The program starts there with the given arguments (none by
// default), standard input from the null device and standard output and
// error captured. How a program is started is the host's part
// (tests/process.hpp).
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "runframe/paths.hpp"
#include "tests/process.hpp"

struct RunResult {
  std::string console;                          // standard output, exact bytes
  std::string errors;                           // standard error, exact bytes
  std::optional<std::string> output;            // "output.txt", absent if not a file
  std::vector<std::string> files;               // names left in the directory, sorted
  std::map<std::string, std::string> contents;  // the regular files left, by name
  int status = -1;                              // exit status, or -1 if killed
  long peak_kib = 0;                            // peak resident memory
  bool timed_out = false;
  bool running_at_key = false;  // see RunOptions::key_delay_ms
};

struct RunOptions {
  bool prefill_output = true;  // put junk into "output.txt" first
  // Runs on the directory before the program starts (e.g. makes
  // "output.txt" a directory or read-only).
  std::function<void(const std::filesystem::path&)> setup;
  // Runs on the directory once the program has ended, before its files
  // are looked at.
  std::function<void(const std::filesystem::path&)> after;
  int timeout_seconds = 20;
  std::vector<std::string> arguments;      // after the program's own name
  std::optional<std::string> stdin_bytes;  // else the null device
  ConsoleKind console = ConsoleKind::captured;
  int key_delay_ms = -1;  // >= 0: stdin_bytes go in only after this delay
  // Run as an unprivileged user (a root test hands the folder to nobody;
  // ask unprivileged_user() first), with at most this much address space.
  bool unprivileged = false;
  std::size_t address_space = 0;
  // Environment variables set for this run alone.
  std::vector<std::pair<std::string, std::string>> environment;
};

// A test named by the vector path it takes (runframe/paths.hpp), for
// testing::TestParamInfo of a table's rows.
template <class Info>
std::string path_name(const Info& info) {
  return std::string(info.param.name);
}

// A path in test names and messages: its name (GoogleTest finds this).
template <class Fn>
void PrintTo(const VectorPath<Fn>& path, std::ostream* out) {
  *out << path.name;
}

// The programs of the suite, as the build lists them.
const std::vector<std::string>& suite_programs();

// Whether the programs are built with a sanitizer or run under an
// emulator: their memory then is not the program's alone.
bool programs_instrumented();

// Whether a file's permissions bind the programs run with
// RunOptions::unprivileged: they run as the test's own user, or as nobody
// for a root test. Never under wine, which writes a read-only file all
// the same.
bool permissions_bind();

// Sets the permissions of `path` itself: a symbolic link is never followed
// (as root, following one could change a file of the system's).
void set_permissions(const std::filesystem::path& path, std::filesystem::perms perms,
                     std::filesystem::perm_options how = std::filesystem::perm_options::replace);

// A folder of this test's own that is removed, with all it holds, when
// the object goes, also when the test fails: permissions are given back
// first to what it holds (never through a symbolic link).
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Path of a built program of the suite.
std::string program_path(const std::string& name);
// The command that starts it: the path, after the emulator where a cross
// build for another POSIX host needs one.
std::vector<std::string> program_command(const std::string& name);

RunResult run_program(const std::string& name, const std::map<std::string, std::string>& files,
                      const RunOptions& options = {});

// The bytes of a file (empty when it cannot be read).
std::string file_bytes(const std::filesystem::path& path);

// The example of a program (examples/NAME/): its input file, by name.
std::map<std::string, std::string> example_files(const std::string& name);

// Marks, in a table of cases, a run without any input file.
inline const std::string kNoFile = "<none>";

// The files of a run that reads `name`: that file with `bytes`, or no file
// at all when `bytes` is kNoFile.
std::map<std::string, std::string> input_file(const std::string& name, const std::string& bytes);

// The files a run must leave: the inputs given and "output.txt", sorted.
std::vector<std::string> expected_files(const std::map<std::string, std::string>& files);

// Whether the program ends with the pause.
bool pauses(const std::string& name);
// The file the program reads.
std::string input_name(const std::string& name);

// The line a run of `name` writes on standard error when `file` fails for
// `reason` (host_text: the line end as the host writes it).
std::string failure_line(const std::string& name, const std::string& file,
                         const std::string& reason);

// The lines of `text`, each without its line end ("\n" or "\r\n").
std::vector<std::string> lines_of(const std::string& text);

// Text as the host's text streams write it: "\n" as "\r\n" on Windows.
std::string host_text(const std::string& text);

// Checks the console bytes of a run of `name` against the text the
// program writes (`expected`, with "\n" line ends): exactly that on POSIX
// hosts; on Windows that as a text stream writes it, followed (where the
// program pauses) by what the command processor shows.
void expect_console(const std::string& name, const std::string& console,
                    const std::string& expected);

// What the host's command processor shows for its pause when no key
// comes (Windows; empty elsewhere).
const std::string& command_processor_pause();

// Runs `name`; on Windows, a pausing program whose console shows nothing
// after `expected` (the command processor did not start, as happens under
// wine now and then) runs once more.
RunResult run_until_prompt(const std::string& name, const std::map<std::string, std::string>& files,
                           const std::string& expected, const RunOptions& options = {});

// A file holding `bytes`, open for reading and writing, in a scratch
// folder of this test process (std::tmpfile fails under wine when two
// processes ask at once).
std::FILE* scratch_file(const std::string& bytes);

// Runs `name` and checks the whole result: exit status 0 and empty
// standard error (when `files` lacks the program's input: status 1 and
// the one line that says the file is missing), the exact console bytes (see expect_console), the
// exact "output.txt" bytes as the host's text stream writes them (nullopt: "output.txt" must not be
// a regular file afterwards) and, when the output is a file, that no other file appeared.
void expect_run(const std::string& name, const std::map<std::string, std::string>& files,
                const std::string& console, const std::optional<std::string>& output,
                const RunOptions& options = {});

// Marks the test suite `suite` (TEST(suite, ...), or TEST_P(suite, ...)
// under any instantiation) as one of the end-to-end suites that run once
// more under each vector level below the processor's best
// (tests/CMakeLists.txt). A level run of a binary (SUITE_LEVEL_RUN set)
// runs its marked suites alone, and fails when it marks none or a marked
// suite has no tests: a suite renamed without its mark cannot leave the
// level runs silently.
#define RUN_AT_EVERY_LEVEL(suite) \
  [[maybe_unused]] const bool suite##_runs_at_every_level = run_at_every_level(#suite)
bool run_at_every_level(const char* suite);
