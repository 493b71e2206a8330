#include "runframe/output.hpp"

#include <charconv>

std::FILE* open_output() {
  std::FILE* out = std::fopen(kOutputFile, "wb");
  if (out != nullptr) std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  return out;
}

void close_output(std::FILE* out) {
  if (out != nullptr) std::fclose(out);
}

void put(std::FILE* out, std::string_view text) {
  if (out != nullptr && !text.empty()) std::fwrite(text.data(), 1, text.size(), out);
}

void put_int(std::FILE* out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  put(out, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}
