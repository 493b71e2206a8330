#include "runframe/report.hpp"

#include <array>
#include <cstring>

#include "runframe/file.hpp"

namespace {
std::string_view program;
// The files that failed: a run has at most three (its input, output.txt,
// the console); more would only count.
std::array<std::string_view, 8> failed_files;
std::size_t failed_count = 0;

struct Line {
  std::array<char, 1024> bytes;
  std::size_t used = 0;
  void add(std::string_view text) {
    const std::size_t room = bytes.size() - 1 - used;  // the line break's place stays
    const std::size_t n = text.size() < room ? text.size() : room;
    if (n == 0) return;  // an empty part's data may be null
    std::memcpy(bytes.data() + used, text.data(), n);
    used += n;
  }
};
}  // namespace

void begin_run(std::string_view name) {
  program = name;
  host::begin_run();
}

void report_failure(std::string_view file, int error) {
  report_failure(file, host::error_text(error));
}

void report_failure(std::string_view file, std::string_view reason, std::string_view reason_more,
                    std::string_view reason_end) {
  for (std::size_t i = 0; i < failed_count; ++i)
    if (failed_files[i] == file) return;
  if (failed_count < failed_files.size()) failed_files[failed_count++] = file;
  Line line;
  for (const std::string_view part : {program, std::string_view(": "), file, std::string_view(": "),
                                      reason, reason_more, reason_end})
    line.add(part);
  line.bytes[line.used++] = '\n';
  // Nowhere left to say it when this fails too; the status still does.
  (void)host::write(2, line.bytes.data(), line.used);
}

int exit_status() {
  return failed_count > 0 ? 1 : 0;
}
