// The one place where the test harness meets the host: starting a program
// and collecting what it did, and making scratch folders. One file a host:
// tests/process_posix.cpp, tests/process_win32.cpp.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

struct Process {
  std::string out;    // standard output, exact bytes
  std::string err;    // standard error, exact bytes
  int status = -1;    // exit status, or -1 if killed
  long peak_kib = 0;  // peak resident memory (Windows: peak working set)
  bool timed_out = false;
  bool running_at_key = false;  // with a key sent later: still running then
};

// What the program gets as its standard output: a pipe the test reads,
// or (POSIX hosts only) a device that is always full, none at all, or a
// pipe whose reader has gone.
enum class ConsoleKind { captured, full_device, closed, broken_pipe };

// Who the program runs as, and its limits (POSIX hosts only).
struct ChildLimits {
  long uid = -1;  // >= 0: this user and group instead of the test's
  long gid = -1;
  std::size_t address_space = 0;  // > 0: at most this many bytes (RLIMIT_AS)
};

// An unprivileged user for the program: none to switch to (uid -1) when
// the test itself is not root; nobody's ids for a root test; nullopt when
// the test is root and there is no such user (or the host has no users).
std::optional<ChildLimits> unprivileged_user();
// Gives `dir` and everything in it to `user` (the links themselves, never
// what they name), so that it can run there; nothing when uid is -1.
void hand_over(const std::filesystem::path& dir, const ChildLimits& user);

// Runs `path` with `arguments` in `dir`, standard input the null device
// or `stdin_bytes`, standard error captured and standard output as
// `console` says; killed after `timeout_seconds`. With `key_delay_ms` of
// 0 or more, standard input stays open and `stdin_bytes` go in only after
// that delay (whether the program was still running then is recorded).
Process run_process(const std::string& path, const std::vector<std::string>& arguments,
                    const std::filesystem::path& dir, int timeout_seconds,
                    const std::optional<std::string>& stdin_bytes,
                    ConsoleKind console = ConsoleKind::captured, int key_delay_ms = -1,
                    const ChildLimits& limits = {});

// The file name of the program `name` on this host.
std::string executable(const std::string& name);

// Opens `path` for reading and writing; on a host that can, the name goes
// at once, and the file with the last handle.
std::FILE* open_scratch(const std::filesystem::path& path);

// The read end of a pipe that holds `bytes` (at most 64 KiB) and whose
// write end is closed: data that goes by once (throws where the host
// gives no pipe).
std::FILE* pipe_holding(const std::string& bytes);

#ifndef _WIN32
// A pipe that a child process feeds with `bytes` in pieces of the sizes
// `pieces` gives, over and over, each written once the pipe is empty
// again, so that no read of it returns more than one piece (pieces of two
// sizes leave what a longer one brought past a shorter one's end in a
// reader's buffer); its write end is closed after the last. A process,
// not a thread: a program started while a thread of the test runs could
// hang in the emulator (qemu-user) before it starts. Without `fifo`,
// reader() is its read end, for a reader to take and close; with it, the
// pipe is a named one made there, for a program to open (reader() is
// then nullptr). The object ends the feeder and waits for it when it
// goes: a reader that closes early, or never opens a named pipe, only
// ends it sooner.
class FedPipe {
 public:
  FedPipe(std::string bytes, std::vector<std::size_t> pieces,
          const std::filesystem::path& fifo = {});
  ~FedPipe();
  FedPipe(const FedPipe&) = delete;
  FedPipe& operator=(const FedPipe&) = delete;
  std::FILE* reader() const { return reader_; }

 private:
  void end_feeder();
  std::FILE* reader_ = nullptr;
  pid_t feeder_ = -1;  // the feeding process
};
#endif

// A new, empty folder of this test process's own (mkdtemp), in the
// host's folder for temporary files.
std::filesystem::path make_scratch_dir();
