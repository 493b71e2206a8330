// The one place where the test harness meets the host: starting a program
// and collecting what it did, and making scratch folders. One file a host:
// tests/process_posix.cpp, tests/process_win32.cpp.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct Process {
  std::string out;    // standard output, exact bytes
  std::string err;    // standard error, exact bytes
  int status = -1;    // exit status, or -1 if killed
  long peak_kib = 0;  // peak resident memory (Windows: peak working set)
  bool timed_out = false;
  bool running_at_key = false;  // with a key sent later: still running then
};

// What the program gets as its standard output: a pipe the test reads,
// or (POSIX hosts only) a device that is always full, or none at all.
enum class ConsoleKind { captured, full_device, closed };

// Runs `path` with `arguments` in `dir`, standard input the null device
// or `stdin_bytes`, standard error captured and standard output as
// `console` says; killed after `timeout_seconds`. With `key_delay_ms` of
// 0 or more, standard input stays open and `stdin_bytes` go in only after
// that delay (whether the program was still running then is recorded).
Process run_process(const std::string& path, const std::vector<std::string>& arguments,
                    const std::filesystem::path& dir, int timeout_seconds,
                    const std::optional<std::string>& stdin_bytes,
                    ConsoleKind console = ConsoleKind::captured, int key_delay_ms = -1);

// The file name of the program `name` on this host.
std::string executable(const std::string& name);

// Opens `path` for reading and writing; on a host that can, the name goes
// at once, and the file with the last handle.
std::FILE* open_scratch(const std::filesystem::path& path);

// A new, empty folder of this test process's own.
std::filesystem::path make_scratch_dir();
