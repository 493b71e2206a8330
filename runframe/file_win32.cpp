// Files on Windows: the C runtime's descriptors (_open, _read, _write),
// text mode for what the programs write, so "\n" goes out as "\r\n".
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "runframe/file.hpp"

namespace host {

namespace {
// Two handles are one file when the volume serial number and both halves of the file index match;
// an index alone is unique only within its volume. A handle that cannot be queried matches
// nothing.
bool same_identity(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION ia{};
  BY_HANDLE_FILE_INFORMATION ib{};
  return GetFileInformationByHandle(a, &ia) && GetFileInformationByHandle(b, &ib) &&
         ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}
}  // namespace

void begin_run() {}

// Binary mode hands over the bytes as stored: text mode would turn "\r\n" into "\n" and take 0x1a
// for the end of the file.
int open_read(const char* path) {
  return ::_open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

// Without _O_TRUNC an existing file keeps its bytes here, so a caller can compare it with its
// input first and empty it with truncate() afterwards.
int open_write(const char* path) {
  return ::_open(path, _O_WRONLY | _O_CREAT | _O_TEXT | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

bool truncate(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  // A console or a pipe has no old contents to drop, so it counts as done.
  if (GetFileType(handle) != FILE_TYPE_DISK) return true;
  return ::_chsize(fd, 0) == 0;
}

bool same_file(int a, int b) {
  return same_identity(reinterpret_cast<HANDLE>(::_get_osfhandle(a)),
                       reinterpret_cast<HANDLE>(::_get_osfhandle(b)));
}

// The file `path` names, with no access asked (the identity of a file
// that cannot be read is known), or INVALID_HANDLE_VALUE.
HANDLE identity_of(const char* path) {
  return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool same_file(int fd, const char* path) {
  const HANDLE file = identity_of(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool same = same_identity(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), file);
  CloseHandle(file);
  return same;
}

bool same_file(const char* a, const char* b) {
  const HANDLE first = identity_of(a);
  if (first == INVALID_HANDLE_VALUE) return false;
  const HANDLE second = identity_of(b);
  const bool same = second != INVALID_HANDLE_VALUE && same_identity(first, second);
  if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
  CloseHandle(first);
  return same;
}

long long file_size(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  LARGE_INTEGER size{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) return -1;
  return size.QuadPart;
}

bool rewind(int fd) {
  return ::_lseeki64(fd, 0, SEEK_SET) == 0;
}

long read(int fd, char* data, std::size_t size) {
  const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return ::_read(fd, data, chunk);
}

bool write(int fd, const char* data, std::size_t size) {
  // _write may take only part of a chunk, so the loop moves on by what was taken. Its count leaves
  // out the '\r's that text mode adds, so n matches bytes of data. A size of 1500000000 is asked
  // for as 1073741823 and then 426258177 bytes.
  while (size > 0) {
    const unsigned chunk = size > INT_MAX / 2 ? INT_MAX / 2 : static_cast<unsigned>(size);
    const int n = ::_write(fd, data, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Nothing taken and no error would repeat forever, so it ends as a full disk for the caller to
    // report.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool close(int fd) {
  return ::_close(fd) == 0;
}

int adopt(std::FILE* file) {
  if (file == nullptr) return -1;
  // The duplicate outlives fclose(), which closes only the stream's own descriptor. The stream is
  // closed even when _dup fails and -1 goes back.
  const int fd = ::_dup(::_fileno(file));
  std::fclose(file);
  return fd;
}

int descriptor(std::FILE* file) {
  return file == nullptr ? -1 : ::_fileno(file);
}

int standard_output() {
  return 1;
}

const char* error_text(int error) {
  return std::strerror(error);
}

}  // namespace host
