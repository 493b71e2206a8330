// --help, -h and --version of every program: an answer on standard
// output, status 0, and no file opened, created or changed; any other
// argument leaves the run exactly as it is without arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runframe/cpu.hpp"
#include "runframe/host.hpp"
#include "tests/harness.hpp"

namespace {

class About : public testing::TestWithParam<std::string> {};

TEST_P(About, HelpAndVersionTouchNoFile) {
  const std::string name = GetParam();
  const auto files = example_files(name);
  ASSERT_EQ(files.size(), 1u);
  const std::string input = files.begin()->first;
  for (const char* question : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(question);
    RunOptions options;
    options.arguments = {question, "ignored"};
    const RunResult run = run_program(name, files, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, "junk that must not survive the run\n");  // untouched
    EXPECT_EQ(run.files, expected_files(files));
    if (std::string(question) == "--version") {
      EXPECT_EQ(run.console.rfind(host_text(name + " (puzzlesuite) " SUITE_VERSION "\n"), 0), 0u)
          << run.console;
    } else {
      EXPECT_EQ(run.console.rfind(host_text("Usage: " + name + "\n"), 0), 0u) << run.console;
      EXPECT_NE(run.console.find(input), std::string::npos) << "names its input file";
      EXPECT_NE(run.console.find("output.txt"), std::string::npos);
      // Where to read more: the manual page, or on Windows the README.
      EXPECT_NE(run.console.find(host::kCrlfLines ? "README.txt" : "man " + name),
                std::string::npos);
      if (host::kCrlfLines) {
        EXPECT_EQ(run.console.find("man "), std::string::npos);
      }
    }
  }
#ifndef _WIN32
  // An answer that cannot be written is a failure like any other.
  for (const ConsoleKind console : {ConsoleKind::full_device, ConsoleKind::closed}) {
    RunOptions options;
    options.arguments = {"--help"};
    options.console = console;
    const RunResult run = run_program(name, files, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              failure_line(name, "standard output",
                           std::strerror(console == ConsoleKind::closed ? EBADF : ENOSPC)));
    EXPECT_EQ(run.output, "junk that must not survive the run\n");
  }
#endif
  // Nothing there, nothing made.
  RunOptions bare;
  bare.prefill_output = false;
  bare.arguments = {"--help"};
  EXPECT_TRUE(run_program(name, {}, bare).files.empty());
}

TEST_P(About, OtherArgumentsAreIgnored) {
  const std::string name = GetParam();
  const auto files = example_files(name);
  const RunResult plain = run_program(name, files);
  ASSERT_EQ(plain.status, 0);
  for (const char* argument : {"--helpx", "-H", "help", "--", "-v", "input.txt"}) {
    SCOPED_TRACE(argument);
    RunOptions options;
    options.arguments = {argument, "more"};
    const RunResult run = run_program(name, files, options);
    EXPECT_EQ(run.status, 0);
    if (host::kCrlfLines && pauses(name)) {
      // What follows the console text is the command processor's; the
      // text itself (the plain run's up to its prompt) must be there.
      const std::string text = plain.console.substr(0, plain.console.find("\r\n", 3));
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(run.console.substr(0, text.size()), text);
    } else {
      EXPECT_EQ(run.console, plain.console);
    }
    EXPECT_EQ(run.output, plain.output);
  }
}

// A question anywhere among the arguments answers, the first one asked,
// and no file is touched.
TEST_P(About, TheFirstQuestionAnywhereAnswers) {
  const std::string name = GetParam();
  const auto files = example_files(name);
  const std::string version = host_text(name + " (puzzlesuite) " SUITE_VERSION "\n");
  const std::string usage = host_text("Usage: " + name + "\n");
  struct Case {
    std::vector<std::string> arguments;
    bool version;  // else the help text
  };
  const Case cases[] = {
      {{"foo", "--help"}, false},
      {{"foo", "bar", "-h"}, false},
      {{"foo", "--version"}, true},
      {{"foo", "--version", "--help"}, true},
      {{"-x", "--help", "--version"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    RunOptions options;
    options.arguments = c.arguments;
    const RunResult run = run_program(name, files, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, "junk that must not survive the run\n");  // untouched
    EXPECT_EQ(run.files, expected_files(files));
    if (c.version) {
      EXPECT_EQ(run.console.rfind(version, 0), 0u) << run.console;
    } else {
      EXPECT_EQ(run.console.rfind(usage, 0), 0u) << run.console;
    }
  }
}

// Under each level of this architecture, --version names the level taken
// (the one asked, or this processor's when that is lower) and a path for
// the reader's token end, for its inline tokens and for the program's
// own kernel, if it has one; at the portable level every path is the
// portable one.
TEST_P(About, VersionNamesTheLevelAndThePathsUnderEachCap) {
  const std::string name = GetParam();
  const bool has_kernel = name.rfind("velmora", 0) == 0 || name == "drostane" || name == "kelvaris";
  const std::string host(cpu::name_of(cpu::host_level()));
  for (const std::string_view level : cpu::level_names()) {
    SCOPED_TRACE(std::string(level));
    RunOptions options;
    options.arguments = {"--version"};
    options.environment = {{"PUZZLESUITE_CPU", std::string(level)}};
    const RunResult run = run_program(name, example_files(name), options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    const std::vector<std::string> lines = lines_of(run.console);
    ASSERT_EQ(lines.size(), has_kernel ? 5u : 4u) << run.console;
    EXPECT_EQ(lines[0], name + " (puzzlesuite) " SUITE_VERSION);
    const std::string taken(cpu::name_of(std::min(*cpu::level_named(level), cpu::host_level())));
    EXPECT_EQ(lines[1], "vector level: " + taken + " (this processor: " + host + ")");
    EXPECT_EQ(lines[2].rfind("token end: ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("inline tokens: ", 0), 0u) << lines[3];
    for (std::size_t k = 2; k < lines.size(); ++k) {
      std::string paths = lines[k].substr(lines[k].find(": ") + 2);
      if (const auto note = paths.find(" (the first that takes the map)");
          note != std::string::npos) {
        paths.erase(note);
      }
      for (std::size_t at = 0; at < paths.size();) {
        const std::size_t comma = std::min(paths.find(", ", at), paths.size());
        const std::string path = paths.substr(at, comma - at);
        at = comma + 2;
        // The instruction set a path's name starts with needs its level.
        const std::string set = path.substr(0, path.find('_'));
        const auto needed = cpu::level_named(set == "sse41"                ? "sse4.1"
                                             : set.rfind("avx512", 0) == 0 ? "avx512"
                                                                           : set);
        ASSERT_TRUE(needed.has_value()) << lines[k];
        EXPECT_LE(*needed, *cpu::level_named(taken)) << lines[k];
      }
#if defined(__x86_64__)
      // Every x86-64 level has a vector token end and inline tokens
      // (SSE2 and up).
      if (k == 2 || k == 3) {
        EXPECT_EQ(paths == "portable", taken == "portable") << lines[k];
      }
#else
      if (k == 3) {
        EXPECT_EQ(paths, "portable") << lines[k];
      }
#endif
    }
  }
}

// A PUZZLESUITE_CPU that names no level is refused before any file is
// touched: one line naming the variable and the levels, status 1 (and the
// pause where the program pauses); an empty one is no cap.
TEST_P(About, AnUnknownLevelIsRefusedAndTouchesNoFile) {
  const std::string name = GetParam();
  const auto files = example_files(name);
  std::string levels;
  for (const std::string_view level : cpu::level_names()) {
    levels += (levels.empty() ? "" : ", ") + std::string(level);
  }
  for (const char* unknown : {"avx9", "AVX2", "sse4.1 ", "neon-x"}) {
    SCOPED_TRACE(unknown);
    if (cpu::level_named(unknown)) continue;  // a level of this architecture
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"--version"}}) {
      RunOptions options;
      options.arguments = arguments;
      options.environment = {{"PUZZLESUITE_CPU", unknown}};
      const RunResult run = run_program(name, files, options);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.errors, failure_line(name, "PUZZLESUITE_CPU",
                                         "unknown level \"" + std::string(unknown) +
                                             "\" (levels: " + levels + ")"));
      expect_console(name, run.console, "");
      EXPECT_EQ(run.output, "junk that must not survive the run\n");  // untouched
      EXPECT_EQ(run.files, expected_files(files));
    }
  }
  RunOptions empty;
  empty.environment = {{"PUZZLESUITE_CPU", ""}};
  const RunResult run = run_program(name, files, empty);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
}

// The examples give what the README shows: console text and "output.txt"
// (as the host's text streams write them, followed by the pause prompt on
// Windows).
TEST(Examples, GiveTheDocumentedBytes) {
  struct Example {
    const char* program;
    std::string console;
    std::string output;
  };
  const Example examples[] = {
      {"velmora", "213\n\n\t", "213"},
      {"velmora2", "a1b \n", "a1b"},
      {"velmora3", "eewba\n\n\t", "eewba"},
      {"drostane", "", "\necd\nVji ryodl csuwp gux, 3137!\nhjo\n\n"},
      {"kelvaris", "", "8"},
      {"quorvel2", "2", ""},
      {"fendaro", "", "2"},
      {"fendaro2", "6", ""},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.program);
    expect_run(e.program, example_files(e.program), e.console, e.output);
    if (host::kCrlfLines && pauses(e.program)) {
      const RunResult run = run_until_prompt(e.program, example_files(e.program), e.console);
      EXPECT_GT(run.console.size(), host_text(e.console).size()) << "no pause prompt";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, About, testing::ValuesIn(suite_programs()),
                         [](const auto& info) { return info.param; });

// The suites that run once more under each vector level.
RUN_AT_EVERY_LEVEL(Examples);

}  // namespace
