// Input: the one token reader every program uses.
//
// Reads a file front to back through one fixed buffer and hands out the
// tokens the programs ask for, with the rules of formatted stream
// extraction in the "C" locale:
//   - an integer: skip whitespace, an optional '+' or '-', then decimal
//     digits; it fails when no digit follows or the value does not fit in
//     32 signed bits;
//   - a word: skip whitespace, then every byte up to the next whitespace
//     byte or the end of the data;
//   - a line: every byte up to the next '\n' (taken, not stored) or the
//     end of the data.
// Unlike a standard stream, a failed read never stores anything: the
// target keeps its value. A failure is sticky: every later read fails too.
// A missing file reads as a stream that failed from the start.
// The end flag is set, as a stream's end-of-file flag is, whenever a read
// runs into the end of the data.
//
// Cost: every byte is looked at once; memory is the buffer plus the token.
// Checked by tests/input_test.cpp (edges, tokens split across buffers,
// comparison with std::istream on random data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Input {
 public:
  // Opens `path` for reading; a file that cannot be opened gives a failed
  // reader. `buffer_size` is for tests that split tokens across refills.
  explicit Input(const char* path, std::size_t buffer_size = 1 << 16);
  // Reads an already open file (tests); takes ownership of it.
  explicit Input(std::FILE* file, std::size_t buffer_size = 1 << 16);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  bool read(std::int32_t& value);
  bool read(std::string& word);
  bool read_line(std::string& line);

  bool good() const { return !failed_ && !at_end_; }
  bool failed() const { return failed_; }
  bool at_end() const { return at_end_; }

  void close();

 private:
  // Next byte without taking it, or -1 at the end of the data.
  int peek();
  bool refill();
  // Skips whitespace; false (and failed) when the data ends first.
  bool skip_space();

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool failed_ = false;
  bool at_end_ = false;
};
