// The final pause, for real: on POSIX hosts programs run under a
// pseudo-terminal; on Windows the command processor's pause runs after
// the console text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/harness.hpp"

namespace {

struct Pausing {
  const char* program;
  const char* input_name;
  const char* input;
  const char* console;  // as a terminal shows it, and a Windows console
};

const Pausing kPausing[] = {
    {"velmora", "input.txt", "3 12 21 3", "213\r\n\r\n\t"},
    {"velmora2", "input.txt", "3 12 21 3", "213 \r\n"},
    {"velmora3", "input.txt", "3 12 21 3", "213\r\n\r\n\t"},
    {"quorvel2", "input3.txt", "10 2 0 3 4 9", "2"},
    {"fendaro2", "input2.txt", "2 0 5 6", "5"},
};

// The tables here name every pausing program of the build's list.
TEST(Pause, TableNamesEveryPausingProgram) {
  std::vector<std::string> named;
  for (const Pausing& p : kPausing) named.emplace_back(p.program);
  std::vector<std::string> pausing;
  for (const std::string& name : suite_programs()) {
    if (pauses(name)) pausing.push_back(name);
  }
  EXPECT_EQ(named, pausing);
}

}  // namespace

#ifdef _WIN32

namespace {

// The tests that need a pseudo-terminal and fork are skipped here; the
// pause is the command processor's.
#define NEEDS_A_TERMINAL(test)                       \
  TEST(Pause, test) {                                \
    GTEST_SKIP() << "needs a POSIX pseudo-terminal"; \
  }
NEEDS_A_TERMINAL(WaitsForOneKeyAfterTheConsoleText)
NEEDS_A_TERMINAL(EndOfFileKeyEndsTheWaitAsAnyKey)
NEEDS_A_TERMINAL(RestOfAnEscapeSequenceIsDiscarded)
NEEDS_A_TERMINAL(InterruptRestoresTheTerminal)
NEEDS_A_TERMINAL(TerminationRestoresTheTerminal)
NEEDS_A_TERMINAL(StopAndContinueKeepWaiting)
NEEDS_A_TERMINAL(NoWaitWhenStandardInputIsNotATerminal)
NEEDS_A_TERMINAL(ProgramsWithoutPauseDoNotWait)

// The console text first, then the command processor's prompt (in the
// host's words); the program ends at the end of its input, or at a key,
// and while the key has not come it waits.
TEST(Pause, CommandProcessorPausesAfterTheConsoleText) {
  // What the end-to-end checks take as the prompt is a prompt.
  EXPECT_FALSE(command_processor_pause().empty());
  for (const Pausing& p : kPausing) {
    for (const bool key : {false, true}) {
      SCOPED_TRACE(std::string(p.program) + (key ? ", a key later" : ", no input"));
      RunOptions options;
      options.timeout_seconds = 30;
      if (key) {
        options.stdin_bytes = "x\r\n";
        options.key_delay_ms = 1500;
      }
      const std::string console = p.console;
      RunResult run = run_until_prompt(p.program, {{p.input_name, p.input}}, "", options);
      if (key && !run.running_at_key) {
        // wine's command processor did not start now and then: once more.
        run = run_program(p.program, {{p.input_name, p.input}}, options);
      }
      EXPECT_FALSE(run.timed_out);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.console.substr(0, console.size()), console);
      EXPECT_GT(run.console.size(), console.size()) << "no prompt";
      if (key) {
        EXPECT_TRUE(run.running_at_key) << "it did not wait for the key";
      }
    }
  }
}

}  // namespace

#else

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A run on a pseudo-terminal; its folder and descriptors go with it, also
// when the test fails half-way.
struct PtyRun {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;  // kept open here only when asked (as a shell keeps it)
  std::unique_ptr<ScratchDir> dir = std::make_unique<ScratchDir>();
  PtyRun() = default;
  PtyRun(PtyRun&& other) noexcept
      : pid(other.pid),
        master(std::exchange(other.master, -1)),
        slave(std::exchange(other.slave, -1)),
        dir(std::move(other.dir)) {}
  PtyRun& operator=(PtyRun&&) = delete;
  ~PtyRun() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

// Signals the child, never anything else: kill() with a pid of 0 or less
// would reach a process group or every process.
void signal_child(pid_t pid, int signal) {
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, signal), 0);
}

// Starts `name` in a fresh directory holding `input_name` with `input`.
// Its standard output is the pseudo-terminal; standard input too unless
// `stdin_null`. Every call is checked: a failed one fails the test.
PtyRun start(const std::string& name, const std::string& input_name, const std::string& input,
             bool stdin_null, bool keep_slave = false) {
  PtyRun run;
  std::ofstream(run.dir->path() / input_name) << input;
  const std::vector<std::string> command = program_command(name);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  if (openpty(&run.master, &run.slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  run.pid = fork();
  if (run.pid < 0) throw std::runtime_error("fork failed");
  if (run.pid == 0) {
    close(run.master);
    if (login_tty(run.slave) != 0) _exit(125);
    if (stdin_null && freopen("/dev/null", "r", stdin) == nullptr) _exit(125);
    if (chdir(run.dir->path().c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (!keep_slave) {
    close(run.slave);
    run.slave = -1;
  }
  return run;
}

// Reads what the terminal shows until `done(text)` or the timeout.
std::string read_screen(int master, const std::function<bool(const std::string&)>& done,
                        int timeout_ms) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done(text)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(master, chunk, sizeof chunk);
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

// Waits up to `timeout_ms` for the child; its exit status, or -1.
int wait_exit(pid_t pid, int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return -1;
}

void finish(PtyRun& run) {
  if (run.master >= 0) close(run.master);
  if (run.slave >= 0) close(run.slave);
  run.master = run.slave = -1;
  run.dir.reset();
}

TEST(Pause, WaitsForOneKeyAfterTheConsoleText) {
  for (const Pausing& p : kPausing) {
    SCOPED_TRACE(p.program);
    PtyRun run = start(p.program, p.input_name, p.input, false);
    const std::string console = p.console;
    // The console text comes first, then a prompt of some text.
    const std::string shown = read_screen(
        run.master, [&](const std::string& t) { return t.size() > console.size() + 3; }, 5000);
    ASSERT_GT(shown.size(), console.size());
    EXPECT_EQ(shown.substr(0, console.size()), console);
    // The prompt starts a line of its own.
    if (console.back() == '\n') {
      EXPECT_NE(shown[console.size()], '\r') << shown;
    } else {
      EXPECT_EQ(shown.substr(console.size(), 2), "\r\n") << shown;
      EXPECT_NE(shown[console.size() + 2], '\r') << shown;
    }
    // Still waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(waitpid(run.pid, &status, WNOHANG), 0);
    // The terminal is in raw mode while it waits, and back afterwards.
    termios during{};
    tcgetattr(run.master, &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    ASSERT_EQ(write(run.master, "x", 1), 1);
    const std::string rest = read_screen(
        run.master, [](const std::string& t) { return t.find('\n') != std::string::npos; }, 5000);
    // The key is not echoed; a line break ends the prompt's line.
    EXPECT_EQ(rest, "\r\n");
    EXPECT_EQ(wait_exit(run.pid, 5000), 0);
    termios after{};
    tcgetattr(run.master, &after);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), ICANON | ECHO);
    finish(run);
  }
}

// In raw mode the end-of-file key is a byte like any other: it ends the
// wait as a key does.
TEST(Pause, EndOfFileKeyEndsTheWaitAsAnyKey) {
  PtyRun run = start("velmora", "input.txt", "1 a", false);
  read_screen(
      run.master, [](const std::string& t) { return t.size() > 8; }, 5000);
  termios mode{};
  tcgetattr(run.master, &mode);
  ASSERT_EQ(write(run.master, &mode.c_cc[VEOF], 1), 1);
  EXPECT_EQ(wait_exit(run.pid, 5000), 0);
  finish(run);
}

// A key that sends several bytes (Down: ESC [ B), or a paste of more
// than the wait reads at once, ends the wait, and what is left of it does
// not stay for the next program that reads the terminal (here the test,
// as a shell would).
TEST(Pause, RestOfAKeyOrAPasteIsDiscarded) {
  for (const std::string& keys : {std::string("\x1b[B"), std::string(100, 'p')}) {
    SCOPED_TRACE(keys.size());
    PtyRun run = start("quorvel2", "input3.txt", "10 2 0 3 4 9", false, true);
    read_screen(
        run.master, [](const std::string& t) { return t.find("key") != std::string::npos; }, 5000);
    ASSERT_EQ(write(run.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    EXPECT_EQ(wait_exit(run.pid, 5000), 0);
    termios mode{};
    ASSERT_EQ(tcgetattr(run.slave, &mode), 0);
    mode.c_lflag &= static_cast<tcflag_t>(~ICANON);
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(run.slave, TCSANOW, &mode), 0);
    char left[128];
    EXPECT_EQ(read(run.slave, left, sizeof left), 0) << "bytes of the keys were left";
    finish(run);
  }
}

// Waits up to `timeout_ms` for the child to end; its raw wait status, or
// -1 (and it is killed).
int wait_status(pid_t pid, int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += 10) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return -1;
}

tcflag_t line_mode(int master) {
  termios mode{};
  tcgetattr(master, &mode);
  return mode.c_lflag & (ICANON | ECHO);
}

// Ctrl-C at the prompt: the terminal gets its settings back and the
// program dies of SIGINT, as it would without the pause.
TEST(Pause, InterruptRestoresTheTerminal) {
  PtyRun run = start("velmora", "input.txt", "1 a", false);
  read_screen(
      run.master, [](const std::string& t) { return t.find("key") != std::string::npos; }, 5000);
  ASSERT_EQ(line_mode(run.master), 0u);  // waiting, raw
  termios mode{};
  tcgetattr(run.master, &mode);
  ASSERT_EQ(write(run.master, &mode.c_cc[VINTR], 1), 1);
  const int status = wait_status(run.pid, 5000);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(line_mode(run.master), ICANON | ECHO);
  finish(run);
}

// Other ending signals too.
TEST(Pause, TerminationRestoresTheTerminal) {
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    PtyRun run = start("fendaro2", "input2.txt", "1 0 5", false);
    read_screen(
        run.master, [](const std::string& t) { return t.find("key") != std::string::npos; }, 5000);
    ASSERT_EQ(line_mode(run.master), 0u);
    signal_child(run.pid, signal);
    const int status = wait_status(run.pid, 5000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(line_mode(run.master), ICANON | ECHO);
    finish(run);
  }
}

// A stop and a continue: the wait goes on in raw mode and a key ends it.
// (The program runs in a session of its own here, so the kernel drops
// the stop that SIGTSTP asks for; its handler still runs. SIGSTOP stops
// it for real.)
TEST(Pause, StopAndContinueKeepWaiting) {
  PtyRun run = start("quorvel2", "input3.txt", "10 2 0 3 4 9", false);
  read_screen(
      run.master, [](const std::string& t) { return t.find("key") != std::string::npos; }, 5000);
  ASSERT_EQ(line_mode(run.master), 0u);
  signal_child(run.pid, SIGTSTP);
  signal_child(run.pid, SIGSTOP);
  int status = 0;
  ASSERT_EQ(waitpid(run.pid, &status, WUNTRACED), run.pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  signal_child(run.pid, SIGCONT);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(line_mode(run.master), 0u);
  EXPECT_EQ(waitpid(run.pid, &status, WNOHANG), 0);  // still waiting
  ASSERT_EQ(write(run.master, "x", 1), 1);
  EXPECT_EQ(wait_exit(run.pid, 5000), 0);
  EXPECT_EQ(line_mode(run.master), ICANON | ECHO);
  finish(run);
}

TEST(Pause, NoWaitWhenStandardInputIsNotATerminal) {
  for (const Pausing& p : kPausing) {
    SCOPED_TRACE(p.program);
    PtyRun run = start(p.program, p.input_name, p.input, true);
    EXPECT_EQ(wait_exit(run.pid, 5000), 0);
    const std::string shown = read_screen(
        run.master, [](const std::string&) { return false; }, 200);
    EXPECT_EQ(shown, p.console);  // no prompt either
    finish(run);
  }
}

// Programs without a pause end at once, even on a terminal, and show
// nothing.
TEST(Pause, ProgramsWithoutPauseDoNotWait) {
  const std::pair<const char*, const char*> programs[] = {
      {"drostane", "1\nabc\n"},
      {"kelvaris", "1 *"},
      {"fendaro", "2 0 5 6"},
  };
  for (const auto& [program, input] : programs) {
    SCOPED_TRACE(program);
    PtyRun run = start(program, "input.txt", input, false);
    EXPECT_EQ(wait_exit(run.pid, 5000), 0);
    EXPECT_EQ(read_screen(
                  run.master, [](const std::string&) { return false; }, 200),
              "");
    finish(run);
  }
}

}  // namespace

#endif
