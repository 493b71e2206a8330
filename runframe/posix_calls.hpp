// The system calls runframe/file_posix.cpp makes, through one table, so
// that tests can make them fail or fall short the ways the kernel does (a
// short write, EINTR from a close that did close, EINTR from ftruncate)
// and check what the frame then does. Programs never change it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace host {

struct PosixCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* data, size_t size);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*close)(int fd);
  int (*ftruncate)(int fd, off_t length);
  int (*fstat)(int fd, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  off_t (*lseek)(int fd, off_t offset, int whence);
};

// The table in use: the system's own calls unless a test set others.
PosixCalls& posix_calls();
// The system's own calls.
PosixCalls system_calls();

}  // namespace host
