// Files on POSIX hosts: open(2), read(2), write(2), close(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runframe/file.hpp"

namespace host {

namespace {
bool output_closed = false;

int open_retrying(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
}  // namespace

int open_read(const char* path) {
  return open_retrying(path, O_RDONLY);
}

int open_write(const char* path) {
  return open_retrying(path, O_WRONLY | O_CREAT);
}

bool empty(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;
  int result;
  do {
    result = ::ftruncate(fd, 0);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool same_file(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

long read(int fd, char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool write(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool close(int fd) {
  // After EINTR the descriptor is gone all the same (Linux, and what
  // POSIX lets a host do): trying again could close another file.
  return ::close(fd) == 0 || errno == EINTR;
}

int adopt(std::FILE* file) {
  if (file == nullptr) return -1;
  const int fd = ::fcntl(fileno(file), F_DUPFD_CLOEXEC, 3);
  std::fclose(file);
  return fd;
}

int descriptor(std::FILE* file) {
  return file == nullptr ? -1 : fileno(file);
}

void hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == 1) output_closed = true;
    // The lowest free number is this one.
    (void)open_retrying("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
}

int standard_output() {
  return output_closed ? -1 : 1;
}

std::string error_text(int error) {
  return std::strerror(error);
}

}  // namespace host
