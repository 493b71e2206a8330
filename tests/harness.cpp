/*
 * Runs the suite's programs as child processes, each in a scratch folder of its own, checks what
 * they leave behind, and holds the test binaries' main. run_program is the core: it fills the
 * folder, runs the child and reads the folder back into a RunResult before the folder is removed.
 * expect_run and run_until_prompt build on it and take expected text with plain newlines, which
 * host_text turns into the host's. Facts about a program come from the kSuitePrograms table. Apart
 * from that, run_at_every_level collects suite names, which main turns into a GoogleTest filter
 * when SUITE_LEVEL_RUN is set.
 */
#include "tests/harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "runframe/host.hpp"
#ifdef _WIN32
#include <windows.h>
#endif
#include "suite_programs.hpp"
#include "tests/process.hpp"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as given: on Windows a "\n" would otherwise reach the file as
// "\r\n".
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Built on the first call and kept, so references into it stay valid. permissions_bind() takes its
// front, so the table must not be empty.
const std::vector<std::string>& suite_programs() {
  static const std::vector<std::string> programs = [] {
    std::vector<std::string> names;
    for (const SuiteProgram& p : kSuitePrograms) names.emplace_back(p.name);
    return names;
  }();
  return programs;
}

namespace {
const SuiteProgram& program_named(const std::string& name) {
  for (const SuiteProgram& p : kSuitePrograms) {
    if (name == p.name) return p;
  }
  throw std::invalid_argument("not a program of the suite: " + name);
}
}  // namespace

// A file that cannot be opened gives an empty string, just as an empty file does; a caller who
// must tell them apart has to look for the file itself.
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<std::string, std::string> example_files(const std::string& name) {
  const std::string input = input_name(name);
  return {{input, file_bytes(fs::path(SUITE_EXAMPLES_DIR) / name / input)}};
}

std::string program_path(const std::string& name) {
  return std::string(SUITE_PROGRAM_DIR) + "/" + executable(name);
}

// The first element is what gets started; whatever follows goes before the test's own arguments.
std::vector<std::string> program_command(const std::string& name) {
#ifdef SUITE_EMULATOR
  return {SUITE_EMULATOR, program_path(name)};
#else
  return {program_path(name)};
#endif
}

// kNoFile gives no entry at all, so no file is made, while "" gives an entry and thus an empty
// file.
std::map<std::string, std::string> input_file(const std::string& name, const std::string& bytes) {
  if (bytes == kNoFile) return {};
  return {{name, bytes}};
}

// The set sorts the names and merges a given output.txt with the expected one. The order matters,
// because expect_run compares the result with run_program's sorted listing.
std::vector<std::string> expected_files(const std::map<std::string, std::string>& files) {
  std::set<std::string> names{"output.txt"};
  for (const auto& [name, bytes] : files) names.insert(name);
  return {names.begin(), names.end()};
}

bool programs_instrumented() {
#if defined(SUITE_SANITIZED) || defined(SUITE_EMULATOR)
  return true;
#else
  return false;
#endif
}

namespace {
// Gives the owner every permission on what `dir` holds, so that a test can
// read and remove what it made unreadable; a link is never followed (it
// may name a device or a file of the system's).
void give_back_permissions(const fs::path& dir) {
  std::error_code ignored;
  for (fs::recursive_directory_iterator it(dir, ignored), end; it != end; it.increment(ignored)) {
    if (it->is_symlink(ignored)) continue;
    // This comes before the iterator's increment, which is what enters a subfolder: a folder
    // without read permission gets it back just in time to be walked.
    fs::permissions(it->path(), fs::perms::owner_all,
                    fs::perm_options::add | fs::perm_options::nofollow, ignored);
  }
}
}  // namespace

namespace {
// Whether a user other than the owner may reach `path`: every folder on
// the way, and the file, can be passed through by others.
bool others_reach(const fs::path& path) {
  std::error_code error;
  for (fs::path p = fs::absolute(path, error);; p = p.parent_path()) {
    const fs::perms mode = fs::status(p, error).permissions();
    if (error || (mode & fs::perms::others_exec) == fs::perms::none) return false;
    // The root is its own parent, so the climb ends there: for /a/b it checks /a/b, /a and then /.
    if (p == p.parent_path()) return true;
  }
}
}  // namespace

// False on hosts with CRLF lines and where there is no unprivileged user. A uid below 0 needs no
// check of the path; otherwise both the program and the first word of its command, which may be
// the emulator, must be within reach.
bool permissions_bind() {
  if (host::kCrlfLines) return false;
  const std::optional<ChildLimits> user = unprivileged_user();
  if (!user) return false;
  // A root test runs the programs as nobody, who must reach them.
  const std::string& name = suite_programs().front();
  return user->uid < 0 ||
         (others_reach(program_path(name)) && others_reach(program_command(name).front()));
}

// Throws when the change fails, unlike give_back_permissions(), which passes over errors.
void set_permissions(const fs::path& path, fs::perms perms, fs::perm_options how) {
  fs::permissions(path, perms, how | fs::perm_options::nofollow);
}

ScratchDir::ScratchDir() : path_(make_scratch_dir()) {}

ScratchDir::~ScratchDir() {
  // Must come first: the contents of a folder without write permission could not be removed.
  // Errors are dropped here, as a destructor must not throw.
  give_back_permissions(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);  // links themselves, not what they name
}

namespace {
// Sets an environment variable until the object goes, then gives back
// what it was (unset where it was).
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    // The old value is copied before the change, since setting the variable may invalidate the
    // pointer getenv() gave.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    set(value.c_str());
  }
  ~ScopedVariable() { set(old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // A null value removes the variable.
  void set(const char* value) {
#ifdef _WIN32
    const bool done = SetEnvironmentVariableA(name_.c_str(), value) != 0;
#else
    const bool done =
        (value != nullptr ? setenv(name_.c_str(), value, 1) : unsetenv(name_.c_str())) == 0;
#endif
    if (!done) throw std::runtime_error("cannot set " + name_);
  }
  std::string name_;
  std::optional<std::string> old_;
};
}  // namespace

// The order of the steps counts. The setup hook sees the files already written and may change
// them; the folder is handed over after it, so that what the hook made is included; the after hook
// sees the folder before permissions are given back. Throws when an unprivileged run is asked for
// and there is no user for it.
RunResult run_program(const std::string& name, const std::map<std::string, std::string>& files,
                      const RunOptions& options) {
  const ScratchDir scratch;
  const fs::path& dir = scratch.path();
  for (const auto& [file, bytes] : files) write_file(dir / file, bytes);
  // Old contents show up in the result if the program leaves output.txt alone or fails to cut it
  // short. A test that supplies its own output.txt keeps it.
  if (options.prefill_output && files.count("output.txt") == 0) {
    write_file(dir / "output.txt", "junk that must not survive the run\n");
  }
  if (options.setup) options.setup(dir);
  const std::vector<std::string> command = program_command(name);
  std::vector<std::string> arguments(command.begin() + 1, command.end());
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());

  ChildLimits limits;
  if (options.unprivileged) {
    const std::optional<ChildLimits> user = unprivileged_user();
    if (!user) throw std::runtime_error("no unprivileged user to run as");
    limits = *user;
    hand_over(dir, limits);
  }
  // Set after the user's limits are copied in, which would overwrite it.
  limits.address_space = options.address_space;
  // Held by pointer because a ScopedVariable can be neither copied nor moved. They change this
  // process's own environment and last until the function returns.
  std::vector<std::unique_ptr<ScopedVariable>> variables;
  for (const auto& [variable, value] : options.environment) {
    variables.push_back(std::make_unique<ScopedVariable>(variable, value));
  }
  const Process process =
      run_process(command.front(), arguments, dir, options.timeout_seconds, options.stdin_bytes,
                  options.console, options.key_delay_ms, limits);
  RunResult result;
  result.console = process.out;
  result.errors = process.err;
  result.status = process.status;
  result.peak_kib = process.peak_kib;
  result.timed_out = process.timed_out;
  result.running_at_key = process.running_at_key;
  if (options.after) options.after(dir);

  give_back_permissions(dir);
  for (const auto& entry : fs::directory_iterator(dir)) {
    result.files.push_back(entry.path().filename().string());
    // Folders and other special files are listed by name but not read; opening a pipe, say, could
    // block.
    if (entry.is_regular_file()) {
      result.contents[entry.path().filename().string()] = file_bytes(entry.path());
    }
  }
  // The output stays unset when there is no such file, which keeps a missing output.txt apart from
  // an empty one.
  if (const auto output = result.contents.find("output.txt"); output != result.contents.end()) {
    result.output = output->second;
  }
  // A directory is listed in no particular order.
  std::sort(result.files.begin(), result.files.end());
  return result;
}

bool pauses(const std::string& name) {
  return *program_named(name).pause != '\0';
}

std::string input_name(const std::string& name) {
  return program_named(name).input;
}

std::string failure_line(const std::string& name, const std::string& file,
                         const std::string& reason) {
  return host_text(name + ": " + file + ": " + reason + "\n");
}

// Takes either line ending: "a\r\nb\n" gives "a" and "b". A final newline adds no empty line, and
// empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Meant for text with plain newlines: "a\n" becomes "a\r\n", but a "\r\n" passed in would gain a
// second '\r'.
std::string host_text(const std::string& text) {
  if (!host::kCrlfLines) return text;
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void expect_console(const std::string& name, const std::string& console,
                    const std::string& expected) {
  if (!host::kCrlfLines) {
    EXPECT_EQ(console, expected);
    return;
  }
  // The console text, then for the programs that pause what the command
  // processor shows for its pause with no key to read (its prompt, in the
  // host's words; under wine, now and then with many tests at once,
  // nothing: the prompt itself is checked by the pause and example
  // tests), and nothing else.
  const std::string text = host_text(expected);
  if (!pauses(name)) {
    EXPECT_EQ(console, text);
    return;
  }
  const std::string& prompt = command_processor_pause();
  EXPECT_TRUE(console == text || console == text + prompt)
      << testing::PrintToString(console) << " is neither " << testing::PrintToString(text)
      << " nor that and " << testing::PrintToString(prompt);
}

// Found once per process. If all five attempts show nothing, the empty string is kept, and
// expect_console() then accepts the bare text alone.
const std::string& command_processor_pause() {
  static const std::string shown = []() -> std::string {
    if (!host::kCrlfLines) return "";
    // What "cmd /c pause" shows with the null device for a key; tried
    // again while wine's command processor shows nothing.
    const ScratchDir dir;
    std::string out;
    for (int attempt = 0; attempt < 5 && out.empty(); ++attempt) {
      out = run_process("cmd", {"/c", "pause"}, dir.path(), 30, std::nullopt).out;
    }
    return out;
  }();
  return shown;
}

RunResult run_until_prompt(const std::string& name, const std::map<std::string, std::string>& files,
                           const std::string& expected, const RunOptions& options) {
  RunResult run = run_program(name, files, options);
  const std::size_t text = host_text(expected).size();
  // Output no longer than the expected text holds no prompt. The second run starts in a new
  // folder, calls the hooks again, and its result is returned whatever it shows.
  if (host::kCrlfLines && pauses(name) && run.console.size() <= text) {
    run = run_program(name, files, options);  // once more: see expect_console
  }
  return run;
}

std::FILE* scratch_file(const std::string& bytes) {
  // One folder for the test process, removed at its end.
  static const ScratchDir folder;
  static int files = 0;
  const fs::path path = folder.path() / ("file" + std::to_string(files++));
  write_file(path, bytes);
  return open_scratch(path);
}

// The files decide what is expected: without the program's input file, status 1 and the one line
// for ENOENT; with it, status 0 and no errors. Passing no output demands that the run has none,
// and leaves the folder's listing unchecked.
void expect_run(const std::string& name, const std::map<std::string, std::string>& files,
                const std::string& console, const std::optional<std::string>& output,
                const RunOptions& options) {
  SCOPED_TRACE(name);
  const RunResult run = run_program(name, files, options);
  EXPECT_FALSE(run.timed_out);
  const std::string input = input_name(name);
  if (files.count(input) == 0) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, failure_line(name, input, std::strerror(ENOENT)));
  } else {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
  }
  expect_console(name, run.console, console);
  EXPECT_EQ(run.output, output ? std::optional<std::string>(host_text(*output)) : std::nullopt);
  if (output) {
    EXPECT_EQ(run.files, expected_files(files));
  }
}

namespace {
// Made on first use, so that a call during another source file's static initialization finds the
// list already built.
std::vector<std::string>& level_suites() {
  static std::vector<std::string> suites;
  return suites;
}
// Whether the binary holds a test suite named `suite`, or `PREFIX/suite`.
bool has_suite(const std::string& suite) {
  const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
  for (int i = 0; i < tests.total_test_suite_count(); ++i) {
    const std::string name = tests.GetTestSuite(i)->name();
    // Without a slash rfind() gives npos, and npos + 1 wraps to 0, so the whole name is compared.
    if (name.substr(name.rfind('/') + 1) == suite) return true;
  }
  return false;
}
}  // namespace

// The constant result lets a call stand as the initializer of a variable.
bool run_at_every_level(const char* suite) {
  level_suites().emplace_back(suite);
  return true;
}

// Every test binary's main: GoogleTest's, but a level run takes the
// suites marked by RUN_AT_EVERY_LEVEL() alone.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (const char* level_run = std::getenv("SUITE_LEVEL_RUN");
      level_run != nullptr && *level_run != '\0') {
    // With no suites the filter would stay empty and select nothing, and a run of no tests could
    // pass for a success.
    if (level_suites().empty()) {
      std::fprintf(stderr, "level run: no suite of this binary runs at every level\n");
      return 1;
    }
    std::string filter;
    for (const std::string& suite : level_suites()) {
      if (!has_suite(suite)) {
        std::fprintf(stderr, "level run: the suite %s has no tests\n", suite.c_str());
        return 1;
      }
      filter += (filter.empty() ? "" : ":") + suite + ".*:*/" + suite + ".*";
    }
    // Set after InitGoogleTest() has read the command line, so it replaces a filter given there.
    GTEST_FLAG_SET(filter, filter);
  }
  return RUN_ALL_TESTS();
}
