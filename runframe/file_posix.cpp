// Files on POSIX hosts: open(2), read(2), write(2), close(2), lseek(2),
// ftruncate(2), fstat(2) and stat(2), through the table of
// runframe/posix_calls.hpp.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runframe/file.hpp"
#include "runframe/posix_calls.hpp"

namespace host {

namespace {
// Set when descriptor 1 was closed at the start. By then 1 is the null device, where writes would
// seem to succeed, so standard_output gives -1 instead.
bool output_closed = false;

// open(2) is variadic; this gives it the fixed parameters of a table entry.
int system_open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

// Makes `call` again while a signal interrupts it (every call here but
// close, whose descriptor is gone after EINTR).
template <typename Call>
auto retrying(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

int open_retrying(const char* path, int flags) {
  // The mode counts only when O_CREAT makes a file, and the umask narrows it.
  return retrying([&] { return posix_calls().open(path, flags | O_CLOEXEC, 0666); });
}

bool stat_of(int fd, struct stat& st) {
  return retrying([&] { return posix_calls().fstat(fd, &st); }) == 0;
}

bool same_stat(const struct stat& a, const struct stat& b) {
  // Inode numbers repeat between file systems, so the device must match too.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

constexpr PosixCalls kSystemCalls = {system_open, ::read,  ::write, ::close,
                                     ::ftruncate, ::fstat, ::stat,  ::lseek};
// A changeable copy, handed out by reference: an entry replaced through posix_calls() serves every
// later call made through the table.
PosixCalls calls_in_use = kSystemCalls;
}  // namespace

PosixCalls system_calls() {
  return kSystemCalls;
}

PosixCalls& posix_calls() {
  return calls_in_use;
}

void begin_run() {
  signal(SIGPIPE, SIG_IGN);
  // Upwards, because open takes the lowest free number: with 0 and 2 closed, 0 is filled first,
  // then 2.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == 1) output_closed = true;
    // The lowest free number is this one.
    (void)open_retrying("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
}

int open_read(const char* path) {
  return open_retrying(path, O_RDONLY);
}

int open_write(const char* path) {
  return open_retrying(path, O_WRONLY | O_CREAT);
}

bool truncate(int fd) {
  struct stat st {};
  if (!stat_of(fd, st)) return false;
  if (!S_ISREG(st.st_mode)) return true;
  return retrying([&] { return posix_calls().ftruncate(fd, 0); }) == 0;
}

bool same_file(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return stat_of(a, sa) && stat_of(b, sb) && same_stat(sa, sb);
}

bool same_file(int fd, const char* path) {
  struct stat sa {};
  struct stat sb {};
  return stat_of(fd, sa) && retrying([&] { return posix_calls().stat(path, &sb); }) == 0 &&
         same_stat(sa, sb);
}

bool same_file(const char* a, const char* b) {
  struct stat sa {};
  struct stat sb {};
  return retrying([&] { return posix_calls().stat(a, &sa); }) == 0 &&
         retrying([&] { return posix_calls().stat(b, &sb); }) == 0 && same_stat(sa, sb);
}

long long file_size(int fd) {
  struct stat st {};
  // An empty regular file gives 0, distinct from the -1 of other kinds.
  return stat_of(fd, st) && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
}

bool rewind(int fd) {
  // lseek returns the new offset, so 0 is success; a pipe fails here.
  return retrying([&] { return posix_calls().lseek(fd, 0, SEEK_SET); }) == 0;
}

long read(int fd, char* data, std::size_t size) {
  return static_cast<long>(retrying([&] { return posix_calls().read(fd, data, size); }));
}

bool write(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = posix_calls().write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // If 4 of 10 bytes were taken, the next call offers the remaining 6. A failure later on leaves
    // the earlier bytes written.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool close(int fd) {
  // After EINTR the descriptor is gone all the same (Linux, and what
  // POSIX lets a host do): trying again could close another file.
  return posix_calls().close(fd) == 0 || errno == EINTR;
}

int adopt(std::FILE* file) {
  if (file == nullptr) return -1;
  // Duplicated before fclose, which closes the stream's own descriptor. The minimum of 3 keeps the
  // copy off the standard numbers. If duplication fails, the stream is closed all the same and the
  // result is -1.
  const int fd = ::fcntl(fileno(file), F_DUPFD_CLOEXEC, 3);
  std::fclose(file);
  return fd;
}

int descriptor(std::FILE* file) {
  return file == nullptr ? -1 : fileno(file);
}

int standard_output() {
  return output_closed ? -1 : 1;
}

const char* error_text(int error) {
  return std::strerror(error);
}

}  // namespace host
