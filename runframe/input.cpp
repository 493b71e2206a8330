#include "runframe/input.hpp"

#include <cstring>
#include <limits>

namespace {

bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

Input::Input(const char* path, std::size_t buffer_size)
    : Input(std::fopen(path, "rb"), buffer_size) {}

Input::Input(std::FILE* file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size == 0 ? 1 : buffer_size) {
  if (file_ == nullptr) failed_ = true;
}

Input::~Input() {
  close();
}

void Input::close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

bool Input::refill() {
  if (file_ == nullptr) return false;
  pos_ = 0;
  len_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  return len_ > 0;
}

int Input::peek() {
  if (pos_ == len_ && !refill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool Input::skip_space() {
  for (;;) {
    const int c = peek();
    if (c < 0) {
      at_end_ = true;
      failed_ = true;
      return false;
    }
    if (!is_space(c)) return true;
    ++pos_;
  }
}

bool Input::read(std::int32_t& value) {
  if (!good()) {
    failed_ = true;
    return false;
  }
  if (!skip_space()) return false;
  bool negative = false;
  int c = peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++pos_;
    c = peek();
  }
  // Digits past the range are still taken, as a stream takes them.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  bool any = false;
  bool too_big = false;
  while (c >= '0' && c <= '9') {
    any = true;
    if (!too_big) {
      magnitude = magnitude * 10 + (c - '0');
      too_big = magnitude > kLimit;
    }
    ++pos_;
    c = peek();
  }
  if (c < 0) at_end_ = true;
  const std::int64_t signed_value = negative ? -magnitude : magnitude;
  if (!any || too_big || signed_value > std::numeric_limits<std::int32_t>::max()) {
    failed_ = true;
    return false;
  }
  value = static_cast<std::int32_t>(signed_value);
  return true;
}

bool Input::read(std::string& word) {
  if (!good()) {
    failed_ = true;
    return false;
  }
  if (!skip_space()) return false;
  word.clear();
  for (;;) {
    if (pos_ == len_ && !refill()) {
      at_end_ = true;
      return true;
    }
    const char* begin = buffer_.data() + pos_;
    const char* end = buffer_.data() + len_;
    const char* p = begin;
    while (p != end && !is_space(static_cast<unsigned char>(*p))) ++p;
    word.append(begin, p);
    pos_ += static_cast<std::size_t>(p - begin);
    if (p != end) return true;
  }
}

bool Input::read_line(std::string& line) {
  if (!good()) {
    failed_ = true;
    return false;
  }
  line.clear();
  bool any = false;
  for (;;) {
    if (pos_ == len_ && !refill()) {
      at_end_ = true;
      if (!any) failed_ = true;
      return any;
    }
    const char* begin = buffer_.data() + pos_;
    const std::size_t left = len_ - pos_;
    const void* nl = std::memchr(begin, '\n', left);
    const std::size_t take =
        nl == nullptr ? left : static_cast<std::size_t>(static_cast<const char*>(nl) - begin);
    line.append(begin, take);
    any = true;
    pos_ += take;
    if (nl != nullptr) {
      ++pos_;
      return true;
    }
  }
}
