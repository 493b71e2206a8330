// Starting a program on a POSIX host: fork, exec, poll on the pipes,
// wait4 for the status and the peak memory.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/process.hpp"

namespace {

// Pipes must not land on descriptors 0 to 2 when the test itself runs
// with one of them closed (as CI may).
void ensure_standard_descriptors() {
  // Upward order matters: open returns the lowest free descriptor, so each gap is filled by the
  // very number being tested. With 0 open and 1 closed, the open for 1 returns 1.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) open("/dev/null", O_RDWR);
  }
}

}  // namespace

std::string executable(const std::string& name) {
  return name;
}

std::FILE* open_scratch(const std::filesystem::path& path) {
  // "r+b" neither creates nor empties the file, so it must already exist. Unlinking takes only the
  // name; the stream keeps the contents.
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  unlink(path.c_str());
  return f;
}

std::FILE* pipe_holding(const std::string& bytes) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  std::size_t done = 0;
  // No one reads while this loop runs, so more than the pipe holds would block here for good;
  // hence the bound on `bytes`. A short write continues from `done`.
  while (done < bytes.size()) {
    const ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("a write to the pipe failed");
    done += static_cast<std::size_t>(n);
  }
  // With the write end gone, the reader gets end of file after the last byte instead of waiting
  // for more.
  if (close(ends[1]) != 0) throw std::runtime_error("close of the pipe failed");
  std::FILE* f = fdopen(ends[0], "rb");
  if (f == nullptr) throw std::runtime_error("fdopen failed");
  return f;
}

FedPipe::FedPipe(std::string bytes, std::vector<std::size_t> pieces,
                 const std::filesystem::path& fifo) {
  // The feeder takes `turn % pieces.size()`, which needs a non-empty list, and a piece of 0 would
  // make its write return 0 and end the feeding early.
  if (pieces.empty() || std::find(pieces.begin(), pieces.end(), 0) != pieces.end()) {
    throw std::invalid_argument("pieces of no bytes");
  }
  int ends[2] = {-1, -1};
  if (fifo.empty()) {
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
    reader_ = fdopen(ends[0], "rb");
    if (reader_ == nullptr) throw std::runtime_error("fdopen failed");
  } else if (mkfifo(fifo.c_str(), 0600) != 0) {
    throw std::runtime_error("mkfifo failed");
  }
  // The child works on its own copies of `bytes` and `pieces`, so the constructor can return while
  // feeding goes on.
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The feeder: system calls only, then _exit. A reader gone makes a
    // write fail with EPIPE, not end the feeder by its signal.
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    if (sigaction(SIGPIPE, &ignored, nullptr) != 0) _exit(1);
    int out = ends[1];
    if (fifo.empty()) {
      // While the feeder held a read end itself, the pipe would still have a reader, and neither
      // POLLERR nor EPIPE would tell that the real one had gone.
      close(ends[0]);
    } else {
      out = open(fifo.c_str(), O_WRONLY);  // waits for a reader
    }
    if (out < 0) _exit(1);
    // `turn` cycles through the sizes: 100 bytes with pieces {40, 1} go out as 40, 1, 40, 1 and a
    // last 18.
    for (std::size_t done = 0, turn = 0; done < bytes.size(); ++turn) {
      const std::size_t piece = pieces[turn % pieces.size()];
      // Until the pipe is empty, or its reader gone.
      for (int held = 1; held > 0;) {
        // No events are asked for, since poll reports POLLERR regardless; the zero timeout makes
        // this a check, not a wait.
        pollfd p{out, 0, 0};
        if (poll(&p, 1, 0) < 0 || (p.revents & POLLERR) != 0) _exit(0);
        // FIONREAD counts the bytes still unread. If the call fails, the pipe is taken as empty,
        // so feeding continues rather than spinning forever.
        if (ioctl(out, FIONREAD, &held) != 0) held = 0;
        if (held > 0) sched_yield();
      }
      const ssize_t n = write(out, bytes.data() + done, std::min(piece, bytes.size() - done));
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(out);
    _exit(0);
  }
  feeder_ = pid;
  // The parent's copy of the write end must go too, or the reader would never see end of file.
  if (fifo.empty() && close(ends[1]) != 0) {
    end_feeder();  // no destructor runs for a constructor that throws
    throw std::runtime_error("close of the pipe failed");
  }
}

FedPipe::~FedPipe() {
  end_feeder();
}

void FedPipe::end_feeder() {
  // Done once its reader took every byte or went; a named pipe no
  // program opened, or a reader that stopped reading, leaves it waiting.
  if (feeder_ <= 0) return;
  // A feeder that has already exited keeps its pid until it is waited for, so this signal cannot
  // reach another process.
  kill(feeder_, SIGKILL);
  while (waitpid(feeder_, nullptr, 0) < 0 && errno == EINTR) {
  }
  // Makes a second call return at once; the guard above also keeps -1 from kill, where it would
  // mean every process that may be signalled.
  feeder_ = -1;
}

std::filesystem::path make_scratch_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "suite-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` must be writable and afterwards holds the
  // folder's real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::optional<ChildLimits> unprivileged_user() {
  if (geteuid() != 0) return ChildLimits{};
  const passwd* nobody = getpwnam("nobody");
  // A "nobody" with uid 0 would still be root, so it counts as no such user.
  if (nobody == nullptr || nobody->pw_uid == 0) return std::nullopt;
  ChildLimits user;
  user.uid = static_cast<long>(nobody->pw_uid);
  user.gid = static_cast<long>(nobody->pw_gid);
  return user;
}

void hand_over(const std::filesystem::path& dir, const ChildLimits& user) {
  if (user.uid < 0) return;
  const auto give = [&](const std::filesystem::path& path) {
    if (lchown(path.c_str(), static_cast<uid_t>(user.uid), static_cast<gid_t>(user.gid)) != 0) {
      throw std::runtime_error("lchown failed: " + path.string());
    }
  };
  // The iterator yields only what lies inside `dir`, so the folder itself is given separately. By
  // default it does not descend into linked directories.
  give(dir);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) give(entry.path());
}

Process run_process(const std::string& path, const std::vector<std::string>& arguments,
                    const std::filesystem::path& dir, int timeout_seconds,
                    const std::optional<std::string>& stdin_bytes, ConsoleKind console,
                    int key_delay_ms, const ChildLimits& limits) {
  // Must precede the pipes: the child's dup2 calls would overwrite a pipe end that had landed on
  // 0, 1 or 2.
  ensure_standard_descriptors();
  // Built before the fork because growing a vector allocates, which the child may not do. The
  // pointers borrow from `path` and `arguments`.
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int out_pipe[2];
  int err_pipe[2];
  int in_pipe[2] = {-1, -1};
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || (stdin_bytes && pipe(in_pipe) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  // A console whose reader is gone before the program starts.
  int dead_pipe[2] = {-1, -1};
  if (console == ConsoleKind::broken_pipe) {
    if (pipe(dead_pipe) != 0 || close(dead_pipe[0]) != 0) throw std::runtime_error("pipe failed");
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls here; any failure ends the child.
    const int in = stdin_bytes ? in_pipe[0] : open("/dev/null", O_RDONLY);
    const int out = console == ConsoleKind::full_device   ? open("/dev/full", O_WRONLY)
                    : console == ConsoleKind::broken_pipe ? dead_pipe[1]
                                                          : out_pipe[1];
    if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(err_pipe[1], STDERR_FILENO) < 0) {
      // Setup failures reach the caller as ordinary exit statuses: 125 for descriptors, 124 for
      // signal, limit or user, 126 for the folder, 127 for exec.
      _exit(125);
    }
    if (console == ConsoleKind::closed) close(STDOUT_FILENO);
    if (console == ConsoleKind::broken_pipe) close(dead_pipe[1]);
    // The program starts with a broken pipe's default, whatever the test's.
    struct sigaction as_default {};
    as_default.sa_handler = SIG_DFL;
    if (sigaction(SIGPIPE, &as_default, nullptr) != 0) _exit(124);
    if (limits.address_space > 0) {
      const rlimit bound{limits.address_space, limits.address_space};
      if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(124);
    }
    // Groups, then gid, then uid: once setuid has given up root, the other two would be refused.
    if (limits.uid >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(limits.gid)) != 0 ||
         setuid(static_cast<uid_t>(limits.uid)) != 0)) {
      _exit(124);
    }
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    // If the program inherited the write end of its own input, it would never read end of file.
    if (stdin_bytes) close(in_pipe[1]);
    // After the change of user, so that user must be able to enter `dir`; a relative `path` is
    // then looked up from there.
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  // The read loop ends when both pipes report end of file, which cannot happen while the parent
  // holds their write ends.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (dead_pipe[1] >= 0) close(dead_pipe[1]);
  Process result;
  if (stdin_bytes) {
    close(in_pipe[0]);
    if (key_delay_ms >= 0) {
      // The output pipes hold what the program writes meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(key_delay_ms));
      siginfo_t info{};
      // WNOWAIT leaves an exited child for wait4 to collect below. With WNOHANG, success and an
      // `si_pid` still 0 mean that it has not exited.
      result.running_at_key =
          waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == 0;
    }
    // Small inputs only: what a pipe holds without a reader.
    (void)!write(in_pipe[1], stdin_bytes->data(), stdin_bytes->size());
    close(in_pipe[1]);
  }

  // Counted from here, so `key_delay_ms` comes on top of the timeout.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      result.timed_out = true;
      if (pid > 0) kill(pid, SIGKILL);
      break;
    }
    // A timeout or an interrupted poll just goes round again, where the time left is recomputed.
    if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hangup still leads to a read, since bytes may remain in the pipe; only a read that
      // returns none closes it.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char chunk[65536];
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  // Only a timeout leaves pipes open here; what was read before it stays in the result.
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int wait_status = 0;
  rusage usage{};
  pid_t waited;
  do {
    waited = wait4(pid, &wait_status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) throw std::runtime_error("wait4 failed");
  result.peak_kib = usage.ru_maxrss;
  // An exit with 3 gives 3; an end by any signal, the timeout's SIGKILL included, gives -1.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return result;
}
