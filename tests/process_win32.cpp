// Starting a program on Windows: CreateProcess with pipes for the output
// streams (read by one thread each) and the null device or a pipe for
// standard input; the exit code and the peak working set from the
// process. A failed CreateProcess is tried once more (wine refuses one now
// and then) and then reported with its error code.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/process.hpp"

namespace {

// Sole owner of a Windows handle, closed on return or exception. Copying is barred because two
// owners would close it twice; both null and INVALID_HANDLE_VALUE count as empty, as CreateFile
// reports failure with the latter.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

// A pipe whose `child` end is inherited and whose `parent` end is not.
void make_pipe(Handle& parent, Handle& child, bool child_reads) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) throw std::runtime_error("CreatePipe");
  parent.h = child_reads ? write_end : read_end;
  child.h = child_reads ? read_end : write_end;
  // CreatePipe made both ends inheritable. Were the parent's end inherited too, the program would
  // hold the write end of its own standard input and never see it end.
  SetHandleInformation(parent.h, HANDLE_FLAG_INHERIT, 0);
}

// Returns once the pipe is empty and its last write end closed, when ReadFile fails. It runs in a
// thread of its own, so `into` may be read only after the join.
void drain(HANDLE from, std::string& into) {
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(from, chunk, sizeof chunk, &got, nullptr) && got > 0) into.append(chunk, got);
}

std::string quoted(const std::string& argument) {
  return argument.find_first_of(" \t\"") == std::string::npos ? argument : "\"" + argument + "\"";
}

}  // namespace

std::string executable(const std::string& name) {
  return name + ".exe";
}

std::FILE* open_scratch(const std::filesystem::path& path) {
  // Deleted when the reader closes it: a file kept to the folder's end
  // would make every later look-up in the folder slower (thousands of
  // them in one test process).
  const int fd = _open(path.string().c_str(), _O_RDWR | _O_BINARY | _O_TEMPORARY);
  if (fd < 0) throw std::runtime_error("_open of a scratch file failed");
  std::FILE* f = _fdopen(fd, "r+b");
  if (f == nullptr) {
    // _fdopen takes over the descriptor when it succeeds; after a failure it is still to be closed
    // here.
    _close(fd);
    throw std::runtime_error("_fdopen of a scratch file failed");
  }
  return f;
}

std::FILE* pipe_holding(const std::string& bytes) {
  int ends[2];
  // The 65,536-byte buffer has to take everything, since nobody reads until this returns. Binary
  // mode keeps a "\n" from becoming "\r\n".
  if (_pipe(ends, 1 << 16, _O_BINARY) != 0) throw std::runtime_error("_pipe failed");
  if (!bytes.empty() && _write(ends[1], bytes.data(), static_cast<unsigned>(bytes.size())) !=
                            static_cast<int>(bytes.size())) {
    throw std::runtime_error("a write to the pipe failed");
  }
  if (_close(ends[1]) != 0) throw std::runtime_error("close of the pipe failed");
  std::FILE* f = _fdopen(ends[0], "rb");
  if (f == nullptr) throw std::runtime_error("_fdopen failed");
  return f;
}

std::filesystem::path make_scratch_dir() {
  // The process number keeps test processes apart, the counter the folders of one process, also
  // across threads.
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    const std::filesystem::path dir = base / ("suite-e2e-" + std::to_string(GetCurrentProcessId()) +
                                              "-" + std::to_string(counter++));
    // create_directory gives false for a folder that exists, such as one left by an earlier
    // process with the same number; the next count is then tried.
    if (std::filesystem::create_directory(dir)) return dir;
  }
}

std::optional<ChildLimits> unprivileged_user() {
  return std::nullopt;
}

void hand_over(const std::filesystem::path&, const ChildLimits&) {}

Process run_process(const std::string& path, const std::vector<std::string>& arguments,
                    const std::filesystem::path& dir, int timeout_seconds,
                    const std::optional<std::string>& stdin_bytes, ConsoleKind console,
                    int key_delay_ms, const ChildLimits& limits) {
  // Refused, not ignored, so that a test cannot pass without the limit it asked for. The defaults,
  // -1 and 0, go through.
  if (limits.uid >= 0 || limits.address_space > 0) throw std::runtime_error("no limits here");
  if (console != ConsoleKind::captured) throw std::runtime_error("only a captured console here");
  // No separate program name is given to CreateProcess, so it takes the program from this line;
  // the quotes keep a path with spaces whole.
  std::string command = "\"" + path + "\"";
  for (const std::string& argument : arguments) command += " " + quoted(argument);

  Handle out_read, out_write, err_read, err_write, in_parent, in_child;
  make_pipe(out_read, out_write, false);
  make_pipe(err_read, err_write, false);
  if (stdin_bytes) {
    make_pipe(in_parent, in_child, true);
  } else {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    in_child.h = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  }

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_child.h;
  startup.hStdOutput = out_write.h;
  startup.hStdError = err_write.h;
  PROCESS_INFORMATION info{};
  const std::string folder = dir.string();
  bool started = false;
  DWORD error = 0;
  for (int attempt = 0; attempt < 2 && !started; ++attempt) {
    // CreateProcess wants a writable buffer, so each attempt gets a fresh copy of the command.
    std::string line = command;
    started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             folder.c_str(), &startup, &info) != 0;
    if (!started) error = GetLastError();
  }
  if (!started) throw std::runtime_error("CreateProcess failed, error " + std::to_string(error));
  Handle process, thread;
  process.h = info.hProcess;
  thread.h = info.hThread;
  // Only the child holds these ends now, so the pipes end with it.
  out_write.reset();
  err_write.reset();
  in_child.reset();

  Process result;
  // Both readers start before anything is written to standard input, so a program that fills one
  // output pipe is not stuck while the other is read or its input is sent.
  std::thread out_reader(drain, out_read.h, std::ref(result.out));
  std::thread err_reader(drain, err_read.h, std::ref(result.err));
  if (stdin_bytes) {
    if (key_delay_ms >= 0) {
      Sleep(static_cast<DWORD>(key_delay_ms));
      // A wait of 0 ms just asks: WAIT_TIMEOUT means the process has not ended.
      result.running_at_key = WaitForSingleObject(process.h, 0) == WAIT_TIMEOUT;
    }
    DWORD written = 0;
    WriteFile(in_parent.h, stdin_bytes->data(), static_cast<DWORD>(stdin_bytes->size()), &written,
              nullptr);
    // Closing the write end is what gives the program end of file after the bytes.
    in_parent.reset();
  }
  if (WaitForSingleObject(process.h, static_cast<DWORD>(timeout_seconds) * 1000) != WAIT_OBJECT_0) {
    result.timed_out = true;
    TerminateProcess(process.h, 1);
    // TerminateProcess returns before the process is gone. Waiting for its end makes the exit code
    // and memory counters below final.
    WaitForSingleObject(process.h, INFINITE);
  }
  // The threads write into `result`, so both must be done before it is returned.
  out_reader.join();
  err_reader.join();
  DWORD code = 0;
  // After a timeout the code would be the 1 given to TerminateProcess, so the status keeps its -1.
  if (GetExitCodeProcess(process.h, &code) && !result.timed_out)
    result.status = static_cast<int>(code);
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(process.h, &counters, sizeof counters)) {
    // The counter is in bytes: 5,242,880 becomes 5120 KiB. An ended process can still be asked
    // while its handle is open.
    result.peak_kib = static_cast<long>(counters.PeakWorkingSetSize / 1024);
  }
  return result;
}
