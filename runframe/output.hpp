// Output: the one writer for results, to "output.txt" or the console.
//
// Bytes go out through one buffer, one write per full block, to text
// files of the host (so "\n" is the host's line end: "\r\n" on Windows,
// where the console's standard output is a text file too); an integer
// goes out in plain decimal, a '-' only when negative, with no line break
// after it. "output.txt" is created or emptied before anything is read.
// A file that cannot be opened, emptied, written or closed is reported
// (runframe/report.hpp) and takes no more writes; the run goes on.
// "output.txt" that is the input file itself (a hard or symbolic link to
// it) is neither emptied nor written: that is reported, and the program
// then reads and computes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class Input;

class Output {
 public:
  // Creates or empties "output.txt", unless it is the file `input` reads.
  static Output result_file(const Input& input);
  // The console (standard output); never closed here.
  static Output console();
  // Writes to an open file, which the caller keeps and closes (tests).
  explicit Output(std::FILE* file);

  Output(Output&& other) noexcept;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  // True when "output.txt" is the input file: the program stops there.
  bool is_input_file() const { return is_input_file_; }

  void put(std::string_view text);
  void put(char c) {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = c;
  }
  void put_int(std::int64_t value);

  // Hands the buffered bytes to the file.
  void flush();
  // Flushes, then closes the file (the console is only flushed).
  void close();

  // Whether the last byte written to the console was not a line break
  // (false before any), so that what comes next starts a line of its own.
  static bool console_mid_line();

 private:
  Output(int fd, std::string name, bool owned, bool console);
  void write(const char* data, std::size_t size);

  int fd_;  // a file's: -1 when nothing more goes out
  std::string name_;
  bool owned_;    // closed here
  bool console_;  // standard output
  bool is_input_file_ = false;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};
