#include "runframe/report.hpp"

#include <string>
#include <vector>

#include "runframe/file.hpp"

namespace {
std::string program;
std::vector<std::string> failed_files;
}  // namespace

void begin_run(std::string_view name) {
  program = name;
  host::hold_standard_descriptors();
}

std::string_view program_name() {
  return program;
}

void report_failure(std::string_view file, int error) {
  report_failure(file, host::error_text(error));
}

void report_failure(std::string_view file, std::string_view reason) {
  for (const std::string& f : failed_files)
    if (f == file) return;
  failed_files.emplace_back(file);
  std::string line = program;
  line += ": ";
  line += file;
  line += ": ";
  line += reason;
  line += '\n';
  // Nowhere left to say it when this fails too; the status still does.
  (void)host::write(2, line.data(), line.size());
}

int exit_status() {
  return failed_files.empty() ? 0 : 1;
}
