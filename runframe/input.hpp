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
//     end of the data. Where the host's text streams end lines with
//     "\r\n" (Windows), one '\r' right before the '\n' belongs to the line
//     end, not to the line; any other '\r' is an ordinary byte, and so is
//     every other byte (0x1a included).
// Unlike a standard stream, a failed read never stores anything: the
// target keeps its value. A failure is sticky: every later read fails too.
// A missing file reads as a stream that failed from the start; a read
// error ends the data there. Either is reported (runframe/report.hpp): the
// run then goes on with what it has and ends with status 1.
// A UTF-8 byte order mark (EF BB BF) at the very start of the file is not
// part of the data; anywhere else those are ordinary bytes.
// The end flag is set, as a stream's end-of-file flag is, whenever a read
// runs into the end of the data.
//
// How: whitespace is one look-up in a byte-class table; integers and
// words are scanned inside the buffer span, and only a token that runs
// into the end of the buffer takes the byte-by-byte path across refills.
// On x86-64 a word or an integer that, with the blanks before it and the
// byte after it, fits the next 16 bytes is read inline from SSE2 masks
// (inline_token_path(), runframe/scan.hpp: not at the portable level); a
// longer word's end is found by the token end's path.
// Cost: every byte is looked at once; memory is the buffer (for a file
// smaller than it, its bytes and one more) plus the token.
// Checked by tests/input_test.cpp (edges, tokens split across buffers,
// comparison with std::istream on random data) and by the differential
// fuzz harness fuzz/input_fuzz.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "runframe/host.hpp"
#include "runframe/scan.hpp"

class Input {
 public:
  // How much one read asks for. A reader of tokens: small enough that
  // the bytes the kernel copied are still in the second-level cache when
  // they are parsed (its tables compete for the rest). A copy, whose
  // every read is followed by a write: fewer, larger calls.
  static constexpr std::size_t kTokenBuffer = 128 << 10;
  static constexpr std::size_t kCopyBuffer = 1 << 20;
  static constexpr std::size_t kMinBuffer = 3;  // the byte order mark fits
  // Opens `path` for reading; a file that cannot be opened gives a failed
  // reader. `buffer_size` is at least kMinBuffer (tests split tokens
  // across refills with small ones); `crlf_lines` (the host's rule unless
  // a test names one) makes one '\r' before a '\n' part of the line end.
  explicit Input(const char* path, std::size_t buffer_size = kTokenBuffer,
                 bool crlf_lines = host::kCrlfLines);
  // Reads an already open file, and takes it: the seam through which
  // tests give the reader a scratch file.
  explicit Input(std::FILE* file, std::size_t buffer_size = kTokenBuffer,
                 bool crlf_lines = host::kCrlfLines);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  bool read(std::int32_t& value);
  // Reads a word and shows it in `word`, which stays valid until the next
  // read (unchanged on failure): in the buffer when the word is, else in
  // a copy the reader keeps. Another kSlack bytes past the word's end may
  // be read as well (their values are whatever follows), so that a short
  // word can be copied by a fixed-size move.
  bool read_word(std::string_view& word);
  // Reads words as read_word() does, up to `most` of them, and hands each
  // to `take(word)` (`word` valid during the call, the reader just past
  // it); gives how many. Where the buffer holds 64 bytes from where the
  // reader stands, the words that end within them come from one
  // whitespace mask of the 64: no word waits for the one before it.
  template <typename Take>
  std::size_t read_words(std::size_t most, Take take);
  static constexpr std::size_t kSlack = 16;
  // The rest of the data, one buffer at a time, as a sequence of line
  // reads would give it: each call hands out the next bytes (line ends as
  // "\n" alone, under either rule) and an empty span once the data has
  // ended, setting the end flag. Fails (empty span) on a failed reader.
  // The bytes are the reader's buffer: the caller may change them in
  // place until its next read.
  std::span<char> read_span();

  // The size of data that can be read again from its start, a regular
  // file (as it was when asked); -1 for data that goes by once (a pipe's,
  // a device's).
  long long file_size() const;
  // The bytes of the data the reader has gone past (a byte order mark
  // counted; not the '\r's read_span() drops), since it started or last
  // read_again().
  long long position() const { return before_ + static_cast<long long>(pos_); }
  // Starts over at the first byte, as a new reader of the same file (the
  // byte order mark skipped again; the end and failure flags cleared).
  // A file that cannot go back is reported, and the reader has failed.
  void read_again();

  bool good() const { return !failed_ && !at_end_; }
  bool failed() const { return failed_; }
  // A seam for tests: whether the data has ended (good() is what the
  // programs ask).
  bool at_end() const { return at_end_; }
  // Whether `fd` is the input file itself: the open file, or where it
  // could not be opened, the file its path names.
  bool is_input_file(int fd) const;
  // The path given (it lasts the run), as reports name the file.
  std::string_view name() const { return name_; }

  void close();

 private:
  // Next byte without taking it, or -1 at the end of the data.
  int peek();
  bool refill();
  // Reads more data into buffer_[len_, size_); false at the end of the
  // data or on a read error (reported; the data ends there).
  bool read_more();
  // Skips whitespace; false (and failed) when the data ends first.
  bool skip_space();
  // Before a token: a failed or ended reader fails; else skip_space().
  bool start_token();
  // A word that crosses a refill, with kSlack bytes of room past it, in
  // memory that grows by moving its pages (runframe/memory.hpp): a word
  // of many megabytes is copied once, not again at each doubling.
  class Carry {
   public:
    Carry() = default;
    Carry(const Carry&) = delete;
    Carry& operator=(const Carry&) = delete;
    ~Carry();
    void clear() { used_ = 0; }
    void append(const char* from, std::size_t n);
    // The bytes so far, the slack after them set to 0.
    std::string_view word();

   private:
    void make_room(std::size_t bytes);
    char* bytes_ = nullptr;
    std::size_t used_ = 0;
    std::size_t room_ = 0;
  };
  // Appends the bytes up to the next whitespace or the end of the data.
  void take_word(Carry& to);
  // read() and read_word() the whole way: anywhere in the buffer, across
  // refills, at the end of the data.
  bool read_int_slow(std::int32_t& value);
  bool read_int_across_refills(std::int32_t& value);
  bool read_word_slow(std::string_view& word);

  Input(int fd, const char* name, std::size_t buffer_size, bool crlf_lines);

  int fd_;                // -1 when not open or closed
  const char* name_;      // the path given, or the seam's own name
  bool started_ = false;  // the first refill has looked for the mark
  bool drained_ = false;  // the end of the data or a read error was met
  // The data, then kSlack bytes of slack; allocated by the first refill,
  // so that memory that runs out does so while the input is processed.
  // Not filled ahead: a small file touches only the pages it needs. It
  // starts a page: the kernel copies a file into whole pages fastest (a
  // buffer 16 bytes into one cost drostane a tenth more system time).
  static constexpr std::size_t kBufferAlignment = 4096;
  struct FreeBuffer {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t{kBufferAlignment}); }
  };
  std::unique_ptr<char[], FreeBuffer> buffer_;
  std::size_t size_;  // how much of buffer_ a refill may fill
  Carry carry_;
  bool crlf_lines_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  long long before_ = 0;  // the data's bytes before the buffer's first
  bool failed_ = false;
  bool at_end_ = false;
  // The token end's path, and whether tokens go inline (by masks of 16
  // bytes: integers within one, words within two).
  FindSpace find_space_ = find_space_path().fn;
  bool inline16_ = inline_token_path().fn;
};

// Inline for the usual integer: the blanks before it, a sign, at most ten
// digits and the byte after them within the 16 bytes from where the
// reader stands, and a value within 32 bits. The digits go into the
// value eight at a time (SWAR: pairs, fours, eights by multiplies).
inline bool Input::read(std::int32_t& value) {
#if defined(__x86_64__)
  if (inline16_ && good() && len_ - pos_ >= 16) {
    const char* p = buffer_.get() + pos_;
    const auto start =
        static_cast<unsigned>(__builtin_ctz(~static_cast<unsigned>(space_mask16(p))));
    if (start < 15) {
      const bool negative = p[start] == '-';
      const unsigned first = start + (negative || p[start] == '+');
      const auto digits = static_cast<unsigned>(digit_mask16(p)) >> first;
      const auto run = static_cast<unsigned>(__builtin_ctz(~digits));
      if (run - 1 < 10 && first + run < 16) {
        const std::int64_t magnitude = window_number(p, first, run);
        const std::int64_t v = negative ? -magnitude : magnitude;
        if (v >= std::numeric_limits<std::int32_t>::min() &&
            v <= std::numeric_limits<std::int32_t>::max()) {
          value = static_cast<std::int32_t>(v);
          pos_ += first + run;
          return true;
        }
      }
    }
  }
#endif
  return read_int_slow(value);
}

// Inline for the usual word: one whitespace mask of the 16 bytes from
// where the reader stands holds the blanks before the word, the word and
// the whitespace byte after it; or the word starts there and a mask of
// the next 16 holds its end (words of up to 31 bytes, as lists of long
// words have them). Any other word goes the whole way.
inline bool Input::read_word(std::string_view& word) {
#if defined(__x86_64__)
  if (inline16_ && good() && len_ - pos_ >= 16) {
    const char* p = buffer_.get() + pos_;
    const auto spaces = static_cast<unsigned>(space_mask16(p));
    const auto start = static_cast<unsigned>(__builtin_ctz(~spaces));  // 16: no word
    if (const unsigned after = spaces >> start; after != 0) {
      const auto stop = start + static_cast<unsigned>(__builtin_ctz(after));
      word = std::string_view(p + start, stop - start);
      pos_ += stop;
      return true;
    }
    // A word that starts within the 16 bytes and ends within the next 16.
    if (start < 16 && len_ - pos_ >= 32) {
      if (const auto next = static_cast<unsigned>(space_mask16(p + 16)); next != 0) {
        const auto stop = 16 + static_cast<unsigned>(__builtin_ctz(next));
        word = std::string_view(p + start, stop - start);
        pos_ += stop;
        return true;
      }
    }
  }
#endif
  return read_word_slow(word);
}

template <typename Take>
std::size_t Input::read_words(std::size_t most, Take take) {
  std::size_t taken = 0;
  std::string_view word;
  while (taken < most) {
#if defined(__x86_64__)
    if (inline16_ && good() && len_ - pos_ >= 64) {
      // The reader stands at a word's start or a blank: the byte before
      // the 64 counts as a blank.
      const std::size_t base = pos_;
      const char* p = buffer_.get() + base;
      const std::uint64_t spaces = space_mask64(p);
      std::uint64_t starts = ~spaces & (spaces << 1 | 1);
      const std::size_t before = taken;
      for (; starts != 0 && taken < most; starts &= starts - 1) {
        const auto start = static_cast<unsigned>(__builtin_ctzll(starts));
        const std::uint64_t after = spaces >> start;
        if (after == 0) break;  // the word ends past the 64
        const auto stop = start + static_cast<unsigned>(__builtin_ctzll(after));
        pos_ = base + stop;
        take(std::string_view(p + start, stop - start));
        ++taken;
      }
      if (taken != before) continue;
    }
#endif
    if (!read_word(word)) break;
    take(word);
    ++taken;
  }
  return taken;
}
