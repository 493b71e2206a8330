#include "runframe/output.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "runframe/file.hpp"
#include "runframe/input.hpp"
#include "runframe/report.hpp"

namespace {
constexpr std::size_t kBlock = 1 << 16;
constexpr const char* kResultName = "output.txt";
bool console_line_open = false;
}  // namespace

Output::Output(int fd, std::string name, bool owned, bool console)
    : fd_(fd), name_(std::move(name)), owned_(owned), console_(console), buffer_(kBlock) {}

Output::Output(std::FILE* file) : Output(host::descriptor(file), "scratch output", false, false) {}

Output Output::result_file(const Input& input) {
  const int fd = host::open_write(kResultName);
  const int open_error = errno;  // before the buffer is allocated
  Output out(fd, kResultName, true, false);
  if (out.fd_ < 0) {
    report_failure(kResultName, open_error);
  } else if (input.is_file(out.fd_)) {
    (void)host::close(out.fd_);
    out.fd_ = -1;
    out.is_input_file_ = true;
    report_failure(kResultName,
                   "is " + input.name() + " itself: nothing was read, computed or written");
  } else if (!host::empty(out.fd_)) {
    report_failure(kResultName, errno);
    (void)host::close(out.fd_);
    out.fd_ = -1;
  }
  return out;
}

Output Output::console() {
  return Output(host::standard_output(), std::string(kConsoleName), false, true);
}

Output::Output(Output&& other) noexcept
    : fd_(other.fd_),
      name_(std::move(other.name_)),
      owned_(other.owned_),
      console_(other.console_),
      is_input_file_(other.is_input_file_),
      buffer_(std::move(other.buffer_)),
      used_(other.used_) {
  other.fd_ = -1;
  other.owned_ = false;
  other.console_ = false;
  other.used_ = 0;
}

Output::~Output() {
  close();
}

// A file that failed takes nothing more; the console is tried every time
// (its first failure alone is reported), since it is never closed here.
void Output::write(const char* data, std::size_t size) {
  if (console_) console_line_open = data[size - 1] != '\n';
  if (fd_ < 0 && !console_) return;
  if (!host::write(fd_, data, size)) {
    report_failure(name_, errno);
    if (owned_) (void)host::close(fd_);
    if (!console_) fd_ = -1;
  }
}

void Output::put(std::string_view text) {
  if (text.empty()) return;  // its data may be null
  if (text.size() > buffer_.size() - used_) {
    flush();
    if (text.size() >= buffer_.size()) {
      write(text.data(), text.size());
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
  if (used_ > 0) write(buffer_.data(), used_);
  used_ = 0;
}

void Output::close() {
  flush();
  if (owned_ && fd_ >= 0) {
    if (!host::close(fd_)) report_failure(name_, errno);
    fd_ = -1;
  }
}

bool Output::console_mid_line() {
  return console_line_open;
}
