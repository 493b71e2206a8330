// The host's files as the frame uses them: plain descriptors, each call's
// failure given back with errno set. Reads and writes interrupted by a
// signal (EINTR) are tried again, and a short write is continued, so
// neither is ever a failure.
#pragma once

#include <cstddef>
#include <cstdio>

namespace host {

// What every run does first: a broken pipe is a failed write, not the end
// of the program (POSIX: SIGPIPE ignored), and each standard descriptor
// (0, 1, 2) that the program was started without gets the null device,
// so that a file opened later never takes its number and a result never
// lands in the wrong file.
void begin_run();

// Opens `path` for reading, bytes as they are; -1 on failure.
int open_read(const char* path);
// Opens `path` for writing as a text file (Windows writes "\n" as
// "\r\n"), created when missing but not yet emptied; -1 on failure.
int open_write(const char* path);
// Truncates a regular file open for writing to no bytes; other kinds (a device, a
// pipe) have nothing to empty and are left as they are.
bool truncate(int fd);
// Whether two open descriptors are one file (a link, hard or symbolic,
// is the file it names).
bool same_file(int a, int b);
// Whether the open descriptor `fd` is the file `path` names (false when
// `path` names nothing), for an input that could not be opened.
bool same_file(int fd, const char* path);
// Whether two paths name one file (a link, hard or symbolic, is the file
// it names), told without opening either for reading or writing: false
// when either names nothing.
bool same_file(const char* a, const char* b);
// The size in bytes of an open regular file, one whose data can be read
// again; -1 for any other kind, or when that cannot be told.
long long file_size(int fd);
// Goes back to the first byte of a file open for reading.
bool rewind(int fd);
// Reads at most `size` bytes: how many, 0 at the end of the data, -1 on
// failure.
long read(int fd, char* data, std::size_t size);
// Writes all `size` bytes.
bool write(int fd, const char* data, std::size_t size);
bool close(int fd);
// A descriptor of its own for an already open stream, which is closed;
// the seam through which tests hand their scratch files to the reader.
int adopt(std::FILE* file);
// The descriptor of an open stream, which stays the stream's; the seam
// through which tests hand their scratch files to the writer.
int descriptor(std::FILE* file);

// Standard output: 1, or -1 when the program was started with it closed
// (every write then fails as a write to a closed descriptor does).
int standard_output();

// The host's text for an errno value (its C runtime's strerror).
const char* error_text(int error);

}  // namespace host
