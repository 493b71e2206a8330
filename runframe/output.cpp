#include "runframe/output.hpp"

#include <charconv>
#include <cstring>

namespace {
constexpr std::size_t kBlock = 1 << 16;
}

Output::Output(std::FILE* file, bool owned) : file_(file), owned_(owned), buffer_(kBlock) {
  if (file_ != nullptr && owned_) std::setvbuf(file_, nullptr, _IONBF, 0);
}

Output Output::result_file() {
  // A text stream, as the host makes one: on Windows every "\n" is
  // written as "\r\n".
  return Output(std::fopen("output.txt", "w"), true);
}

Output Output::console() {
  return Output(stdout, false);
}

Output::Output(Output&& other) noexcept
    : file_(other.file_),
      owned_(other.owned_),
      buffer_(std::move(other.buffer_)),
      used_(other.used_) {
  other.file_ = nullptr;
  other.used_ = 0;
}

Output::~Output() {
  close();
}

void Output::put(std::string_view text) {
  if (text.empty()) return;  // its data may be null
  if (text.size() > buffer_.size() - used_) {
    flush();
    if (text.size() >= buffer_.size()) {
      if (file_ != nullptr) std::fwrite(text.data(), 1, text.size(), file_);
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

void Output::put_int(std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void Output::flush() {
  if (file_ != nullptr && used_ > 0) std::fwrite(buffer_.data(), 1, used_, file_);
  used_ = 0;
  if (file_ != nullptr && !owned_) std::fflush(file_);
}

void Output::close() {
  flush();
  if (file_ != nullptr && owned_) std::fclose(file_);
  file_ = nullptr;
}
