// What the documents say the programs do, run on the real programs: each
// case the README gives, and the program table of the README, the Windows
// README.txt, the manual pages and the help texts against the build's
// list of the programs (the file each reads, whether it pauses).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness.hpp"

namespace {

struct Documented {
  const char* program;
  std::string input;   // its input file's bytes
  std::string result;  // output.txt, or the console of quorvel2 and fendaro2
};

// The console of a program whose result is output.txt.
std::string console_of(const std::string& program, const std::string& result) {
  if (program == "velmora" || program == "velmora3") return result + "\n\n\t";
  if (program == "velmora2") return result + " \n";
  return "";
}

TEST(Documents, TheReadmeCasesHold) {
  const Documented cases[] = {
      // Numbers are read as a stream reads them.
      {"velmora", "2abc ab ba", "aa"},
      {"velmora", "2.0 ab ba", ".a"},
      {"quorvel2", "10x 1 0 9", "-1"},
      // The examples of the table's programs.
      {"velmora", "3 12 21 3", "213"},
      {"velmora3", "5 hello leloh world ab ba", "eewba"},
      {"velmora2", "3 1a2 21 b", "a1b"},
      // drostane: the last line's break gives one more, empty line.
      {"drostane", "3\nabc\nThe quick brown fox, 2026!\nghi\n",
       "\necd\nVji ryodl csuwp gux, 3137!\nhjo\n\n"},
      {"drostane", "3\nabc\nThe quick brown fox, 2026!\nghi",
       "\necd\nVji ryodl csuwp gux, 3137!\nhjo\n"},
      // kelvaris: the top-left cell is the start whatever it holds; 0 for
      // a blocked bottom-right cell of two rows or more.
      {"kelvaris", "3\n.**\n***\n***\n", "3"},
      {"kelvaris", "1\n.\n", "1"},
      {"kelvaris", "2\n**\n*.\n", "0"},
      {"kelvaris", "2\n**\n.*\n", "2"},
      // quorvel2: the first round always runs.
      {"quorvel2", "1 1 0 0", "1"},
      // A round that finds no shift: 0 where the position already reaches
      // k - 1, else -1.
      {"quorvel2", "1 1 5 6", "0"},
      {"quorvel2", "1 0", "0"},
      {"quorvel2", "10 0", "-1"},
      {"quorvel2", "3 1 5 6", "-1"},
      {"quorvel2", "0 1 0 9", "1"},
      {"quorvel2", "-5 1 0 3", "1"},
      {"quorvel2", "10 3 0 3 1 4 4 9", "2"},
      {"fendaro", "3 3 4 7 2 2 0 2 0 7 0", "2"},
      {"fendaro2", "2 2 5 6 5 0 6 0", "6"},
  };
  for (const Documented& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " on " + testing::PrintToString(c.input));
    const auto files = input_file(input_name(c.program), c.input);
    const std::string name = c.program;
    if (name == "quorvel2" || name == "fendaro2") {
      expect_run(name, files, c.result, "");
    } else {
      expect_run(name, files, console_of(name, c.result), c.result);
    }
  }
}

std::string source_file(const std::string& path) {
  return file_bytes(std::filesystem::path(SUITE_SOURCE_DIR) / path);
}

// The Windows README.txt's title, as the zip holds it (the version put
// in), is underlined by exactly its length.
TEST(Documents, TheWindowsTitleIsUnderlinedByItsLength) {
  const std::vector<std::string> windows = lines_of(source_file("packaging/windows/README.txt"));
  ASSERT_GE(windows.size(), 2u);
  std::string title = windows[0];
  const std::string field = "@PROJECT_VERSION@";
  ASSERT_NE(title.find(field), std::string::npos) << title;
  title.replace(title.find(field), field.size(), SUITE_VERSION);
  EXPECT_EQ(windows[1], std::string(title.size(), '=')) << title;
}

// The README's table row of each program, the Windows README.txt's
// heading and the manual page name the file it reads and say whether it
// pauses; so does its help text.
TEST(Documents, EveryDescriptionNamesTheFileAndThePause) {
  const std::vector<std::string> readme = lines_of(source_file("README.md"));
  const std::vector<std::string> windows = lines_of(source_file("packaging/windows/README.txt"));
  for (const std::string& name : suite_programs()) {
    SCOPED_TRACE(name);
    const std::string input = input_name(name);
    const bool pause = pauses(name);
    // The program table: from its heading row to the first line after it
    // that is no row.
    int rows = 0;
    bool in_table = false;
    for (const std::string& line : readme) {
      if (line.rfind("| program | reads |", 0) == 0) in_table = true;
      if (!in_table) continue;
      if (line.empty() || line[0] != '|') break;
      if (line.rfind("| `" + name + "` |", 0) != 0) continue;
      ++rows;
      EXPECT_NE(line.find("`" + input + "`"), std::string::npos) << line;
      const std::string last = line.substr(line.rfind('|', line.size() - 2));
      EXPECT_EQ(last, pause ? "| yes |" : "| no |") << line;
    }
    EXPECT_EQ(rows, 1) << "one row in the README's table";
    // README.txt: a heading "name.exe[, other.exe] [(pause)]", then the
    // indented text up to the next heading.
    int headings = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
      const std::string& line = windows[i];
      if (line.empty() || line[0] == ' ') continue;
      const bool names =
          line.rfind(name + ".exe", 0) == 0 || line.find(", " + name + ".exe") != std::string::npos;
      if (!names) continue;
      ++headings;
      EXPECT_EQ(line.find("(pause)") != std::string::npos, pause) << line;
      std::string text;
      for (std::size_t j = i + 1;
           j < windows.size() && (windows[j].empty() || windows[j][0] == ' '); ++j) {
        text += windows[j] + "\n";
      }
      // A build described with the one before it ("The same, but") reads
      // what that one reads.
      if (text.find("The same, but") == std::string::npos) {
        EXPECT_NE(text.find("Reads " + input), std::string::npos) << text;
      }
    }
    EXPECT_EQ(headings, 1) << "one heading in README.txt";
#ifndef _WIN32
    const std::string page = source_file("man/" + name + ".1.scd");
    EXPECT_NE(page.find(input), std::string::npos) << "the manual page names " << input;
    EXPECT_EQ(page.find("pause") != std::string::npos || page.find("key") != std::string::npos,
              pause)
        << "the manual page says whether it pauses";
#endif
    RunOptions options;
    options.arguments = {"--help"};
    const RunResult help = run_program(name, {}, options);
    EXPECT_NE(help.console.find(input), std::string::npos) << help.console;
    EXPECT_EQ(help.console.find("key press") != std::string::npos, pause) << help.console;
  }
}

// The suites that run once more under each vector level.
RUN_AT_EVERY_LEVEL(Documents);

}  // namespace
