/*
 * Reads a file through one buffer and hands out integers, words or raw spans. The slow readers
 * first skip white space, then scan inside the buffer, and fall back to a path that crosses
 * refills when a token touches the buffer's end. A refill discards what the buffer held, so unread
 * bytes must be used or copied first, and views into the buffer last only until then. Running out
 * of data sets at_end_; a token that is missing or malformed sets failed_.
 */
#include "runframe/input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "runframe/file.hpp"
#include "runframe/memory.hpp"
#include "runframe/report.hpp"
#include "runframe/scan.hpp"

namespace {

// 2147483648, the magnitude of the smallest 32-bit value: one past the largest, so it is valid
// only behind a minus sign.
constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;

// Removes every '\r' that stands right before a '\n' in data[0, n);
// returns the new length.
std::size_t drop_cr_before_lf(char* data, std::size_t n) {
  // Works in place because out never passes i. "a\r\r\nb" becomes "a\r\nb"; a '\r' in the last
  // place is kept, since its successor is not known yet.
  std::size_t out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') continue;
    data[out++] = data[i];
  }
  return out;
}

}  // namespace

Input::Input(const char* path, std::size_t buffer_size, bool crlf_lines)
    : Input(-1, path, buffer_size, crlf_lines) {
  // Opened last, so that the errno of a failed open is still its own.
  fd_ = host::open_read(path);
  failed_ = fd_ < 0;
  if (failed_) report_failure(name_, errno);
}

Input::Input(std::FILE* file, std::size_t buffer_size, bool crlf_lines)
    : Input(host::adopt(file), "scratch input", buffer_size, crlf_lines) {}

Input::Input(int fd, const char* name, std::size_t buffer_size, bool crlf_lines)
    : fd_(fd),
      name_(name),
      size_(buffer_size < kMinBuffer ? kMinBuffer : buffer_size),
      crlf_lines_(crlf_lines) {
  failed_ = fd_ < 0;
}

Input::~Input() {
  close();
}

void Input::close() {
  if (fd_ < 0) return;
  if (!host::close(fd_)) report_failure(name_, errno);
  // Makes a second close, such as the destructor's after an explicit one, do nothing.
  fd_ = -1;
}

bool Input::is_input_file(int fd) const {
  if (fd_ >= 0) return host::same_file(fd_, fd);
  return host::same_file(fd, name_);
}

long long Input::file_size() const {
  return fd_ >= 0 ? host::file_size(fd_) : -1;
}

void Input::read_again() {
  pos_ = 0;
  len_ = 0;
  before_ = 0;
  carry_.clear();
  // The next refill checks for the byte order mark again; the buffer itself is kept and reused.
  started_ = false;
  drained_ = false;
  at_end_ = false;
  failed_ = fd_ < 0;
  if (fd_ >= 0 && !host::rewind(fd_)) {
    report_failure(name_, errno);
    failed_ = true;
    drained_ = true;
  }
}

// Appends behind the bytes already held. len_ must be below size_: a request for 0 bytes would
// return 0 and be taken for the end of the data.
bool Input::read_more() {
  if (fd_ < 0 || drained_) return false;
  const long n = host::read(fd_, buffer_.get() + len_, size_ - len_);
  if (n > 0) {
    len_ += static_cast<std::size_t>(n);
    return true;
  }
  if (n < 0) report_failure(name_, errno);
  drained_ = true;
  return false;
}

bool Input::refill() {
  before_ += static_cast<long long>(len_);
  pos_ = 0;
  len_ = 0;
  if (!started_) {
    if (fd_ < 0 || drained_) return false;
    if (!buffer_) {
      // A file smaller than the buffer gets room for its bytes and the
      // read that finds its end: a small input needs little memory (a
      // file that grows since is read in more refills).
      if (const long long bytes = file_size();
          bytes >= 0 && static_cast<unsigned long long>(bytes) < size_) {
        size_ = std::max(kMinBuffer, static_cast<std::size_t>(bytes) + 1);
      }
      buffer_.reset(
          static_cast<char*>(::operator new[](size_ + kSlack, std::align_val_t{kBufferAlignment})));
      // Reads stop at size_, so these trailing bytes stay zero and need clearing only once.
      std::memset(buffer_.get() + size_, 0, kSlack);
    }
    started_ = true;
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    // A pipe may deliver the mark in pieces, so reading goes on until three bytes are there or the
    // data ends.
    while (len_ < kMark.size() && read_more()) {
    }
    if (std::string_view(buffer_.get(), len_).starts_with(kMark)) pos_ = kMark.size();
    if (pos_ < len_) return true;
    // Reached with an empty file or one read that held the mark alone (pos_ and len_ both 3): the
    // mark is counted as passed and the read below looks for data behind it.
    before_ += static_cast<long long>(len_);
    pos_ = 0;
    len_ = 0;
  }
  return read_more();
}

int Input::peek() {
  if (pos_ == len_ && !refill()) return -1;
  // The cast keeps byte 0xFF as 255, distinct from the -1 that means no more data.
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool Input::skip_space() {
  for (;;) {
    const char* p = buffer_.get() + pos_;
    const char* end = buffer_.get() + len_;
    while (p != end && is_space(static_cast<unsigned char>(*p))) ++p;
    pos_ = static_cast<std::size_t>(p - buffer_.get());
    if (p != end) return true;
    if (!refill()) {
      at_end_ = true;
      failed_ = true;
      return false;
    }
  }
}

bool Input::read_int_slow(std::int32_t& value) {
  if (!start_token()) return false;
  // The whole token inside the buffer: scan it there. Ten digits cannot
  // overflow the 64-bit sum; longer runs go the careful way.
  const char* p = buffer_.get() + pos_;
  const char* end = buffer_.get() + len_;
  const bool negative = *p == '-';
  const char* digits = p + (*p == '+' || *p == '-');
  const char* q = digits;
  std::int64_t magnitude = 0;
  while (q != end && q - digits < 10 && static_cast<unsigned char>(*q - '0') < 10) {
    magnitude = magnitude * 10 + (*q - '0');
    ++q;
  }
  // A number touching the buffer's end may go on in the next refill, and an eleventh digit needs
  // the range check. pos_ has not moved yet, so the other path starts over at the sign: "12" here
  // and "34 " after the refill give 1234.
  if (q == end || static_cast<unsigned char>(*q - '0') < 10) return read_int_across_refills(value);
  // Moves before the range check, so a rejected 9999999999 is consumed, while "abc" leaves pos_ on
  // the 'a'.
  pos_ = static_cast<std::size_t>(q - buffer_.get());
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  if (q == digits || signed_value > std::numeric_limits<std::int32_t>::max() ||
      signed_value < std::numeric_limits<std::int32_t>::min()) {
    failed_ = true;
    return false;
  }
  value = static_cast<std::int32_t>(signed_value);
  return true;
}

// Byte by byte across refills, from the first byte of the token.
bool Input::read_int_across_refills(std::int32_t& value) {
  bool negative = false;
  int c = peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++pos_;
    c = peek();
  }
  // Digits past the range are still taken, as a stream takes them.
  std::int64_t magnitude = 0;
  bool any = false;
  bool too_big = false;
  while (c >= '0' && c <= '9') {
    any = true;
    if (!too_big) {
      magnitude = magnitude * 10 + (c - '0');
      // Adding stops at the first value above kLimit, so the sum never exceeds 21474836489,
      // however many digits follow.
      too_big = magnitude > kLimit;
    }
    ++pos_;
    c = peek();
  }
  if (c < 0) at_end_ = true;
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  // No lower bound is needed: magnitude is at most kLimit here, so its negative still fits.
  if (!any || too_big || signed_value > std::numeric_limits<std::int32_t>::max()) {
    failed_ = true;
    return false;
  }
  value = static_cast<std::int32_t>(signed_value);
  return true;
}

bool Input::start_token() {
  if (!good()) {
    failed_ = true;
    return false;
  }
  return skip_space();
}

Input::Carry::~Carry() {
  big_free(bytes_, room_);
}

void Input::Carry::make_room(std::size_t bytes) {
  if (bytes <= room_) return;
  // Asking for at least double keeps the copying for a word spread over many refills proportional
  // to its length.
  const std::size_t room = big_size(std::max(bytes, 2 * room_));
  void* p = bytes_ == nullptr ? big_alloc(room) : big_grow(bytes_, room_, room);
  if (p == nullptr) throw std::bad_alloc();
  bytes_ = static_cast<char*>(p);
  room_ = room;
}

void Input::Carry::append(const char* from, std::size_t n) {
  // Guards the sum in the next line against wrapping round to a small size.
  if (n > static_cast<std::size_t>(-1) - kSlack - used_) throw std::bad_alloc();
  make_room(used_ + n + kSlack);
  std::memcpy(bytes_ + used_, from, n);
  used_ += n;
}

// Zeroes kSlack bytes behind the word without counting them in its length. The view holds until
// the carry is changed or freed.
std::string_view Input::Carry::word() {
  make_room(used_ + kSlack);
  std::memset(bytes_ + used_, 0, kSlack);
  return {bytes_, used_};
}

void Input::take_word(Carry& to) {
  for (;;) {
    const char* begin = buffer_.get() + pos_;
    const char* end = buffer_.get() + len_;
    const char* p = find_space(begin, end, find_space_, inline16_);
    // Copied before refill overwrites the buffer: "hel" and then "lo " collect as "hello".
    to.append(begin, static_cast<std::size_t>(p - begin));
    pos_ += static_cast<std::size_t>(p - begin);
    if (p != end) return;
    if (!refill()) {
      at_end_ = true;
      return;
    }
  }
}

bool Input::read_word_slow(std::string_view& word) {
  if (!start_token()) return false;
  const char* begin = buffer_.get() + pos_;
  const char* end = buffer_.get() + len_;
  const char* p = find_space(begin, end, find_space_, inline16_);
  // A space inside the buffer proves the word complete, so it is returned as a view without
  // copying. Otherwise it may continue, and is gathered in carry_.
  if (p != end) {
    pos_ += static_cast<std::size_t>(p - begin);
    word = std::string_view(begin, static_cast<std::size_t>(p - begin));
    return true;
  }
  carry_.clear();
  take_word(carry_);
  word = carry_.word();
  return true;
}

std::span<char> Input::read_span() {
  if (!good()) {
    failed_ = true;
    return {};
  }
  if (pos_ == len_ && !refill()) {
    at_end_ = true;
    return {};
  }
  if (crlf_lines_) {
    len_ = pos_ + drop_cr_before_lf(buffer_.get() + pos_, len_ - pos_);
    // The index is valid because the last byte is never dropped, so at least one remains. With
    // "ab\r" and then "\ncd", the first call returns "ab" and the second "\ncd".
    if (buffer_[len_ - 1] == '\r') {
      if (len_ - pos_ > 1) {
        // Whether this '\r' ends a line shows only with the next byte:
        // it stays for the next call.
        const std::span<char> span(buffer_.get() + pos_, len_ - 1 - pos_);
        pos_ = len_ - 1;
        return span;
      }
      // A lone '\r' left: read on behind it.
      before_ += static_cast<long long>(len_ - 1);
      buffer_[0] = '\r';
      pos_ = 0;
      len_ = 1;
      // Recurses once at most: two or more bytes ending in '\r' cannot shrink to a lone '\r', as
      // each dropped one leaves its '\n'. If nothing follows, the '\r' is returned as data.
      if (read_more()) return read_span();
    }
  }
  const std::span<char> span(buffer_.get() + pos_, len_ - pos_);
  pos_ = len_;
  return span;
}
