#include "runframe/run.hpp"

#include <array>
#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>

#include "runframe/cpu.hpp"
#include "runframe/file.hpp"
#include "runframe/pause.hpp"
#include "runframe/report.hpp"

namespace {

// The vector level and what each kernel takes under it, for --version.
void show_paths(Output& console, const Program& program) {
  console.put("vector level: ");
  console.put(cpu::name_of(cpu::level()));
  console.put(" (this processor: ");
  console.put(cpu::name_of(cpu::host_level()));
  console.put(")\n");
  for (const Kernel* kernel : {&kTokenEnd, &kInlineTokens, program.kernel}) {
    if (kernel == nullptr) continue;
    console.put(kernel->name);
    console.put(": ");
    console.put(kernel->taken());
    console.put("\n");
  }
}

// PUZZLESUITE_CPU names no level: one line that names the levels,
//   PROGRAM: PUZZLESUITE_CPU: unknown level "NAME" (levels: portable, ...)
void refuse_level(std::string_view named) {
  std::array<char, 128> end{};  // the levels of every architecture fit
  std::size_t used = 0;
  const auto add = [&](std::string_view piece) {
    used += piece.copy(end.data() + used, end.size() - used);
  };
  add("\" (levels: ");
  for (const std::string_view level : cpu::level_names()) {
    if (level != cpu::level_names().front()) add(", ");
    add(level);
  }
  add(")");
  report_failure("PUZZLESUITE_CPU", "unknown level \"", named, {end.data(), used});
}

// Answers the first "--help", "-h" or "--version" among the arguments;
// false when there is none.
bool answered(int argc, char** argv, const Program& program, const SuiteProgram& listed) {
  std::string_view question;
  for (int i = 1; i < argc && argv[i] != nullptr && question.empty(); ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version" || argument == "--help" || argument == "-h") question = argument;
  }
  if (question.empty()) return false;
  const std::string_view name = listed.name;
  Output console = Output::console();
  if (question == "--version") {
    console.put(name);
    console.put(" (puzzlesuite) " SUITE_VERSION "\n");
    show_paths(console, program);
    return true;
  }
  console.put("Usage: ");
  console.put(name);
  console.put("\n\n");
  console.put(program.about);
  console.put(
      "\nIt takes no arguments: it is started in the folder that holds its input\n"
      "file. Arguments other than these are ignored:\n"
      "  -h, --help     show this text and exit\n"
      "      --version  show the version and the vector paths, and exit\n\n"
#ifdef _WIN32
      "More: README.txt, beside the programs.\n");
#else
      "More: man ");
  console.put(name);
  console.put(", or README.md of the puzzle suite.\n");
#endif
  return true;
}

// Memory ran out while `in` was processed: nothing of the result stays.
void out_of_memory(const Input& in, Output& result, Output& console) {
  console.discard();
  result.discard();
  report_failure(in.name(), ENOMEM);
}

void compute(const Program& program, Input& in, Output& result) {
  Output console = Output::console();
  try {
    program.body(in, result, console);
  } catch (const std::bad_alloc&) {
    out_of_memory(in, result, console);
  } catch (const std::length_error&) {  // a size past what can be asked for
    out_of_memory(in, result, console);
  }
  console.close();
  result.close();
}

}  // namespace

int run(const Program& program, const SuiteProgram& listed, int argc, char** argv) {
  begin_run(listed.name);
  if (const std::optional<std::string_view> unknown = cpu::unknown_level()) {
    refuse_level(*unknown);
  } else if (answered(argc, argv, program, listed)) {
    return exit_status();
  } else if (host::same_file(listed.input, Output::kResultName)) {
    // Told by the names, before either file is opened: whatever either's
    // permissions, nothing is read and the input is never emptied.
    report_itself(listed.input);
  } else {
    Input in(listed.input, program.input_buffer);
    Output result = Output::result_file(in);
    if (!result.is_input_file()) compute(program, in, result);
    in.close();
  }
  if (*listed.pause != '\0') final_pause(listed.pause);
  return exit_status();
}
