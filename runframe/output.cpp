/*
 * Collects text in a fixed block and writes it to a descriptor when more text does not fit, on
 * flush() or on close(). After a failed write to a file fd_ is -1, and write() drops later text
 * without another report. The console keeps its descriptor, so later writes are still tried.
 */
#include "runframe/output.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "runframe/file.hpp"
#include "runframe/input.hpp"
#include "runframe/report.hpp"

namespace {
bool console_line_open = false;
}  // namespace

void report_itself(std::string_view input) {
  report_failure(Output::kResultName, "is ", input,
                 " itself: nothing was read, computed or written");
}

Output::Output(int fd, std::string_view name, bool owned, bool console)
    : fd_(fd), name_(name), owned_(owned), console_(console) {}

Output::Output(std::FILE* file) : Output(host::descriptor(file), "scratch output", false, false) {}

Output::Output() : Output(host::standard_output(), kConsoleName, false, true) {}

// The file is opened with its contents kept, compared with the input, and only then emptied;
// emptying it first would destroy an input that is the same file.
Output::Output(const Input& input)
    : Output(host::open_write(kResultName), kResultName, true, false) {
  if (fd_ < 0) {
    report_failure(name_, errno);
  } else if (input.is_input_file(fd_)) {
    (void)host::close(fd_);
    fd_ = -1;
    is_input_file_ = true;
    report_itself(input.name());
  } else if (!host::truncate(fd_)) {
    fail(errno);
  }
}

Output::~Output() {
  close();
}

// Reports the file's failure; a file then takes nothing more.
void Output::fail(int error) {
  report_failure(name_, error);
  if (console_) return;
  if (owned_) (void)host::close(fd_);
  fd_ = -1;
}

void Output::write(const char* data, std::size_t size) {
  // Needs size > 0; put() and flush() see to that.
  if (console_) console_line_open = data[size - 1] != '\n';
  if (fd_ < 0 && !console_) return;
  written_ = true;
  if (!host::write(fd_, data, size)) fail(errno);
}

void Output::put(std::string_view text) {
  if (text.empty()) return;  // its data may be null
  if (text.size() > kBlock - used_) {
    flush();
    // The block is empty now; text that would fill it goes out directly, behind what came before
    // it.
    if (text.size() >= kBlock) {
      write(text.data(), text.size());
      return;
    }
  }
  std::memcpy(buffer_ + used_, text.data(), text.size());
  used_ += text.size();
}

void Output::put_int(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void Output::flush() {
  if (used_ > 0) write(buffer_, used_);
  used_ = 0;
}

void Output::close() {
  flush();
  if (owned_ && fd_ >= 0) {
    if (!host::close(fd_)) report_failure(name_, errno);
    fd_ = -1;
  }
}

void Output::discard() {
  used_ = 0;
  if (written_ && owned_ && fd_ >= 0 && !host::truncate(fd_)) fail(errno);
}

// Tells of bytes handed to write(), not of text still waiting in the block.
bool Output::console_mid_line() {
  return console_line_open;
}
