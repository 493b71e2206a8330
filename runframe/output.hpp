// Output: the one writer for results, to "output.txt" or the console.
//
// Bytes go out through one buffer, one write per full block, to text
// streams of the host (so "\n" is the host's line end: "\r\n" on
// Windows, where the console's standard output is a text stream too); an
// integer goes out in plain decimal, a '-' only when negative, with no
// line break after it. "output.txt" is opened for writing with truncation
// (created or emptied) before anything is read. A file that cannot be
// opened (a directory, no right to write) drops every write without
// notice: the programs report nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

class Output {
 public:
  // Creates or empties "output.txt".
  static Output result_file();
  // The console (standard output); never closed here.
  static Output console();
  // Writes to an open file and closes it at the end (tests).
  explicit Output(std::FILE* file) : Output(file, true) {}

  Output(Output&& other) noexcept;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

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

 private:
  Output(std::FILE* file, bool owned);

  std::FILE* file_;
  bool owned_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};
