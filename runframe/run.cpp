#include "runframe/run.hpp"

#include <cerrno>
#include <exception>
#include <new>
#include <stdexcept>

#include "runframe/file.hpp"
#include "runframe/pause.hpp"
#include "runframe/report.hpp"

namespace {

// Answers the first "--help", "-h" or "--version" among the arguments;
// false when there is none.
bool answered(int argc, char** argv, const Program& program) {
  std::string_view question;
  for (int i = 1; i < argc && argv[i] != nullptr && question.empty(); ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version" || argument == "--help" || argument == "-h") question = argument;
  }
  if (question.empty()) return false;
  const std::string_view name = program.name;
  Output console = Output::console();
  if (question == "--version") {
    console.put(name);
    console.put(" (puzzlesuite) " SUITE_VERSION "\n");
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
      "      --version  show the version and exit\n\n"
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

int run(const Program& program, int argc, char** argv) {
  begin_run(program.name);
  if (answered(argc, argv, program)) return exit_status();
  if (host::same_file(program.input, Output::kResultName)) {
    // Told by the names, before either file is opened: whatever either's
    // permissions, nothing is read and the input is never emptied.
    report_itself(program.input);
  } else {
    Input in(program.input, program.input_buffer);
    Output result = Output::result_file(in);
    if (!result.is_input_file()) compute(program, in, result);
    in.close();
  }
  if (*program.pause != '\0') final_pause(program.pause);
  return exit_status();
}
