#include "runframe/about.hpp"

#include "runframe/output.hpp"
#include "runframe/report.hpp"

bool answered(int argc, char** argv, std::string_view about) {
  const std::string_view name = program_name();
  if (argc < 2 || argv[1] == nullptr) return false;
  const std::string_view question = argv[1];
  Output console = Output::console();
  if (question == "--version") {
    console.put(name);
    console.put(" (puzzlesuite) " SUITE_VERSION "\n");
  } else if (question == "--help" || question == "-h") {
    console.put("Usage: ");
    console.put(name);
    console.put("\n\n");
    console.put(about);
    console.put(
        "\nIt takes no arguments: it is started in the folder that holds its input\n"
        "file. Arguments other than these are ignored:\n"
        "  -h, --help     show this text and exit\n"
        "      --version  show the version and exit\n\n"
#ifdef _WIN32
        "More: README.md, beside the programs.\n");
#else
        "More: man ");
    console.put(name);
    console.put(", or README.md of the puzzle suite.\n");
#endif
  } else {
    return false;
  }
  console.flush();
  return true;
}
