#include "tests/harness.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Pipes must not land on descriptors 0 to 2 when the test itself runs
// with one of them closed (as CI may).
void ensure_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) open("/dev/null", O_RDWR);
  }
}

}  // namespace

std::string program_path(const std::string& name) {
  return std::string(SUITE_PROGRAM_DIR) + "/" + name;
}

std::map<std::string, std::string> input_file(const std::string& name, const std::string& bytes) {
  if (bytes == kNoFile) return {};
  return {{name, bytes}};
}

std::vector<std::string> expected_files(const std::map<std::string, std::string>& files) {
  std::set<std::string> names{"output.txt"};
  for (const auto& [name, bytes] : files) names.insert(name);
  return {names.begin(), names.end()};
}

RunResult run_program(const std::string& name, const std::map<std::string, std::string>& files,
                      const RunOptions& options) {
  char pattern[] = "/tmp/suite-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  const fs::path dir = pattern;
  for (const auto& [file, bytes] : files) write_file(dir / file, bytes);
  if (options.prefill_output && files.count("output.txt") == 0) {
    write_file(dir / "output.txt", "junk that must not survive the run\n");
  }
  if (!options.setup_shell.empty()) {
    const std::string command = "cd '" + dir.string() + "' && " + options.setup_shell;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("setup failed");
  }

  ensure_standard_descriptors();
  const std::string path = program_path(name);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);

  RunResult result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.console, &result.errors};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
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
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int wait_status = 0;
  rusage usage{};
  wait4(pid, &wait_status, 0, &usage);
  result.peak_kib = usage.ru_maxrss;
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;

  const fs::path output = dir / "output.txt";
  if (fs::is_regular_file(output)) result.output = read_file(output);
  for (const auto& entry : fs::directory_iterator(dir)) {
    result.files.push_back(entry.path().filename().string());
  }
  std::sort(result.files.begin(), result.files.end());
  if (!options.setup_shell.empty()) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
  }
  fs::remove_all(dir);
  return result;
}

void expect_run(const std::string& name, const std::map<std::string, std::string>& files,
                const std::string& console, const std::optional<std::string>& output,
                const RunOptions& options) {
  SCOPED_TRACE(name);
  const RunResult run = run_program(name, files, options);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.console, console);
  EXPECT_EQ(run.output, output);
  if (output) {
    EXPECT_EQ(run.files, expected_files(files));
  }
}
