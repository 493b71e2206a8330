// Output: the one writer for results, to "output.txt" or the console.
//
// Bytes go out through one buffer, one write per full block, to text
// files of the host (so "\n" is the host's line end: "\r\n" on Windows,
// where the console's standard output is a text file too); an integer
// goes out in plain decimal, a '-' only when negative, with no line break
// after it. "output.txt" is created or emptied before anything is read.
// A file that cannot be opened, emptied, written or closed is reported
// (runframe/report.hpp) and takes no more writes; the run goes on. The
// console is tried on every write (its first failure alone is reported).
// "output.txt" that is the input file itself (a hard or symbolic link to
// it) is neither emptied nor written: that is reported, and the program
// then reads and computes nothing. run() tells it by the two names before
// either is opened; the check here, of the open files, stays for a name
// that changed in between.
// The buffer is part of the object (nothing is allocated), so an Output
// is made where it is used and never moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

class Input;

// Reports that "output.txt" is the file `input` names.
void report_itself(std::string_view input);

class Output {
 public:
  static constexpr const char* kResultName = "output.txt";
  // Creates or empties "output.txt", unless it is the file `input` reads.
  static Output result_file(const Input& input) { return Output(input); }
  // The console (standard output); never closed here.
  static Output console() { return Output(); }
  // Writes to an open file, which the caller keeps and closes: the seam
  // through which tests give the writer a scratch file.
  explicit Output(std::FILE* file);

  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  // True when "output.txt" is the input file: the program stops there.
  bool is_input_file() const { return is_input_file_; }

  void put(std::string_view text);
  void put(char c) {
    if (used_ == kBlock) flush();
    buffer_[used_++] = c;
  }
  void put_int(std::int64_t value);

  // Hands the buffered bytes to the file.
  void flush();
  // Flushes, then closes the file (the console is only flushed).
  void close();
  // Drops what is buffered, and empties "output.txt" again where bytes
  // reached it already: a result cut short is never left behind.
  void discard();

  // Whether the last byte written to the console was not a line break
  // (false before any), so that what comes next starts a line of its own.
  static bool console_mid_line();

  static constexpr std::size_t kBlock = std::size_t{1} << 16;

 private:
  explicit Output(const Input& input);
  Output();
  Output(int fd, std::string_view name, bool owned, bool console);
  void write(const char* data, std::size_t size);
  void fail(int error);

  int fd_;                 // a file's: -1 when nothing more goes out
  std::string_view name_;  // as reports give it
  bool owned_;             // closed here
  bool console_;           // standard output
  bool is_input_file_ = false;
  bool written_ = false;  // some bytes reached the file
  std::size_t used_ = 0;
  char buffer_[kBlock];
};
