// Hostile input for every program: the regression inputs first, then a
// few hundred generated inputs a program (seeded, so reproducible). Every
// run must end within the time limit, keep its peak memory in proportion
// to its input, leave exactly its files, and keep the invariants of its
// output; a small input's result must be exactly the literal rules' one
// (tests/literal_programs.hpp). Hostile contents are no failure (exit 0, nothing on standard
// error); a missing input or an output.txt that cannot be written is (exit
// 1, one line on standard error for each such file).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/harness.hpp"
#include "tests/literal_programs.hpp"

namespace fs = std::filesystem;

namespace {

struct Program {
  std::string name;
  std::string input;  // the file it reads
  std::function<std::string(std::mt19937&)> valid;
};

std::string pick(std::mt19937& rng, const std::string& alphabet, std::size_t length) {
  std::string text(length, ' ');
  for (char& c : text) c = alphabet[rng() % alphabet.size()];
  return text;
}

std::int64_t small(std::mt19937& rng, int limit) {
  return static_cast<std::int64_t>(rng() % limit);
}

std::string words_input(std::mt19937& rng) {
  const auto n = small(rng, 30);
  std::string text = std::to_string(n);
  for (std::int64_t i = 0; i < n; ++i) text += "\n" + pick(rng, "12ab", 1 + rng() % 4);
  return text + "\n";
}

std::string lines_input(std::mt19937& rng) {
  std::string text = std::to_string(small(rng, 100));
  for (std::int64_t i = small(rng, 6); i >= 0; --i)
    text += pick(rng, "aZ9 ,x\t", rng() % 20) + "\n";
  return text;
}

std::string map_input(std::mt19937& rng) {
  const auto n = 1 + small(rng, 12);
  std::string text = std::to_string(n);
  for (std::int64_t i = 0; i < n; ++i)
    text += "\n" + pick(rng, "***.", static_cast<std::size_t>(n));
  return text + "\n";
}

std::string shifts_input(std::mt19937& rng) {
  const auto n = small(rng, 12);
  std::string text = std::to_string(small(rng, 40)) + " " + std::to_string(n);
  for (std::int64_t i = 0; i < n; ++i) {
    text += "\n" + std::to_string(small(rng, 40) - 5) + " " + std::to_string(small(rng, 40));
  }
  return text + "\n";
}

std::string grid_input(std::mt19937& rng) {
  const auto cars = small(rng, 10);
  const auto overtakes = small(rng, 10);
  std::string text = std::to_string(cars) + " " + std::to_string(overtakes) + "\n";
  for (std::int64_t i = 0; i < cars; ++i) text += std::to_string(small(rng, 12)) + " ";
  for (std::int64_t i = 0; i < overtakes; ++i) {
    text += "\n" + std::to_string(small(rng, 12)) + " " + std::to_string(small(rng, 12));
  }
  return text + "\n";
}

// Every program of the suite with the valid inputs of its rule's shape.
std::vector<Program> programs() {
  std::vector<Program> all;
  for (const std::string& name : suite_programs()) {
    std::function<std::string(std::mt19937&)> valid;
    if (name.starts_with("velmora")) valid = words_input;
    if (name == "drostane") valid = lines_input;
    if (name == "kelvaris") valid = map_input;
    if (name == "quorvel2") valid = shifts_input;
    if (name.starts_with("fendaro")) valid = grid_input;
    if (!valid) throw std::invalid_argument("no input shape for " + name);
    all.push_back({name, input_name(name), valid});
  }
  return all;
}

const char* const kEdgeIntegers[] = {"2147483647",  "2147483648",
                                     "-2147483648", "-2147483649",
                                     "4294967296",  "99999999999999999999",
                                     "-0",          "+0",
                                     "0",           "-1",
                                     "+",           "-",
                                     "2000000000",  "00000000000000000000000000001"};

// One hostile input, of the kind `kind` names, for `p`.
std::string hostile(const Program& p, std::mt19937& rng, int kind, std::string& what) {
  std::string valid = p.valid(rng);
  switch (kind) {
    case 0: {
      what = "random bytes";
      std::string bytes(rng() % 600, '\0');
      for (char& c : bytes) c = static_cast<char>(rng() % 256);
      return bytes;
    }
    case 1:
      what = "truncated";
      return valid.substr(0, rng() % (valid.size() + 1));
    case 2: {
      what = "a token that is not a number";
      std::istringstream in(valid);
      std::vector<std::string> tokens;
      for (std::string t; in >> t;) tokens.push_back(t);
      if (tokens.empty()) return "x";
      tokens[rng() % tokens.size()] = pick(rng, "x-+.\xff", 1 + rng() % 3);
      std::string text;
      for (const auto& t : tokens) text += t + (rng() % 3 ? " " : "\n");
      return text;
    }
    case 3: {
      what = "integers at the 32-bit edges";
      std::istringstream in(valid);
      std::string text;
      for (std::string t; in >> t;) {
        const bool number = !t.empty() && (std::isdigit(static_cast<unsigned char>(t.back())) != 0);
        text += (number && rng() % 3 == 0) ? kEdgeIntegers[rng() % std::size(kEdgeIntegers)] : t;
        text += ' ';
      }
      return text;
    }
    case 4: {
      what = "huge or negative declared counts";
      const char* counts[] = {"2000000000", "2147483647", "-2147483648", "-7", "1000000"};
      std::string text = counts[rng() % 5];
      text += " ";
      text += counts[rng() % 5];
      return text + " " + pick(rng, "12* ab\n", rng() % 20);
    }
    case 5: {
      what = "very long words and lines";
      const std::size_t length = 1000 + rng() % 300000;
      return std::to_string(1 + rng() % 3) + "\n" + pick(rng, "*1a", length) + "\n" +
             pick(rng, "*1 ", length / 2);
    }
    case 6: {
      what = "CRLF line ends";
      std::string text;
      for (const char c : valid) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
      return text;
    }
    case 7:
      what = "whitespace only or empty";
      return pick(rng, " \t\r\n\v\f", rng() % 50);
    default:
      what = "valid";
      return valid;
  }
}

long memory_limit_kib(std::size_t input_bytes) {
#ifdef SUITE_SANITIZED
  return 512 * 1024 + static_cast<long>(input_bytes / 2);
#else
  return 64 * 1024 + static_cast<long>(input_bytes / 4);  // 256 bytes a byte read
#endif
}

// `failing`: the files the run must report, in the order it opens them;
// `expected`, where given: the result (output.txt, or the console of the
// programs that leave output.txt empty).
// `check_peak`: the program's peak memory is held to memory_limit_kib.
void check_run(const Program& p, const std::map<std::string, std::string>& files,
               const RunOptions& options, const std::vector<std::string>& failing,
               const std::string& what, const std::optional<std::string>& expected = {},
               bool check_peak = true) {
  std::size_t bytes = 0;
  for (const auto& [name, text] : files) bytes += text.size();
  const RunResult run = run_program(p.name, files, options);
  const std::string trace =
      std::string(p.name) + ", " + what + ", input " +
      testing::PrintToString(files.count(p.input) ? files.at(p.input).substr(0, 200) : kNoFile);
  SCOPED_TRACE(trace);
  ASSERT_FALSE(run.timed_out);
  ASSERT_EQ(run.status, failing.empty() ? 0 : 1);
  std::string errors = run.errors;
  for (const std::string& file : failing) {
    const std::string start = std::string(p.name) + ": " + file + ": ";
    ASSERT_EQ(errors.substr(0, start.size()), start) << run.errors;
    const std::size_t end = errors.find('\n');
    ASSERT_NE(end, std::string::npos) << run.errors;
    errors.erase(0, end + 1);
  }
  ASSERT_EQ(errors, "");
  if (check_peak) {
    EXPECT_LE(run.peak_kib, memory_limit_kib(bytes));
  }
  EXPECT_EQ(run.files, expected_files(files));
  // An output.txt that failed holds what it held (or is a directory).
  if (!failing.empty() && failing.back() == "output.txt") return;
  ASSERT_TRUE(run.output.has_value());
  const std::string& out = *run.output;
  const std::string name = p.name;
  if (expected) {
    if (name == "quorvel2" || name == "fendaro2") {
      expect_console(name, run.console, *expected);
    } else {
      EXPECT_EQ(out, host_text(*expected));
    }
  }
  auto is_integer = [](const std::string& s) {
    std::size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
    }
    return true;
  };
  if (name == "velmora" || name == "velmora3") {
    expect_console(name, run.console, out + "\n\n\t");
  }
  if (name == "velmora2") {
    expect_console(name, run.console, out + " \n");
  }
  if (name == "drostane") {
    EXPECT_EQ(run.console, "");
    EXPECT_LE(out.size(), host_text(std::string(bytes + 1, '\n')).size());
  }
  if (name == "kelvaris") {
    EXPECT_EQ(run.console, "");
    if (!out.empty()) {
      ASSERT_TRUE(is_integer(out)) << out;
      const long v = std::stol(out);
      EXPECT_TRUE(v >= 0 && v <= 200000) << v;
    }
  }
  if (name == "quorvel2" || name == "fendaro2") {
    EXPECT_EQ(out, "");
    // The number, then (on Windows) the command processor's prompt.
    const std::size_t digits = run.console.find_first_not_of("-0123456789");
    const std::string number = run.console.substr(0, digits);
    EXPECT_TRUE(is_integer(number)) << run.console;
    expect_console(name, run.console, number);
  }
  if (name == "fendaro") {
    EXPECT_EQ(run.console, "");
    EXPECT_TRUE(is_integer(out)) << out;
  }
}

void PrintTo(const Program& p, std::ostream* os) {
  *os << p.name;
}

class Stress : public testing::TestWithParam<Program> {};

// Generated inputs a program: fewer under wine, where each start of a
// program costs a few hundred milliseconds.
#ifdef _WIN32
constexpr int kRounds = 60;
#else
constexpr int kRounds = 340;
#endif

void make_read_only(const fs::path& file) {
  set_permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// The regression inputs of tests/regressions/<program>/ first, then the
// generated ones.
TEST_P(Stress, HostileInputs) {
  const Program& p = GetParam();
  const fs::path dir = fs::path(SUITE_REGRESSION_DIR) / p.name;
  if (fs::is_directory(dir)) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() != ".txt") continue;
      fs::path result = entry.path();
      result.replace_extension(".expected");
      ASSERT_TRUE(fs::exists(result)) << "no expected result beside " << entry.path();
      check_run(p, {{p.input, file_bytes(entry.path())}}, {}, {},
                "regression " + entry.path().filename().string(), file_bytes(result));
      if (HasFatalFailure()) return;
    }
  }
  std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(p.name) % 100000));
  RunOptions options;
  // Under an emulator or a sanitizer, on a loaded machine, a large input
  // takes several times as long.
  options.timeout_seconds = programs_instrumented() ? 60 : 10;
  bool untested_read_only = false;
  for (int round = 0; round < kRounds; ++round) {
    std::string what;
    std::map<std::string, std::string> files;
    std::vector<std::string> failing;
    const int kind = round % 10;
    if (kind == 9) {
      what = "missing input file";
      failing.push_back(p.input);
    } else {
      files[p.input] = hostile(p, rng, kind, what);
    }
    RunOptions run_options = options;
    if (round % 17 == 3) {
      what += ", output.txt a directory";
      run_options.prefill_output = false;
      run_options.setup = [](const fs::path& dir) { fs::create_directory(dir / "output.txt"); };
      failing.push_back("output.txt");
    } else if (round % 17 == 5) {
      if (!permissions_bind()) {
        untested_read_only = true;
        continue;
      }
      what += ", output.txt read-only";
      run_options.setup = [](const fs::path& dir) { make_read_only(dir / "output.txt"); };
      run_options.unprivileged = true;
      failing.push_back("output.txt");
    }
    // Small inputs have their exact result from the literal rules.
    std::optional<std::string> expected;
    if (files.count(p.input) != 0 && files[p.input].size() <= 4096) {
      expected = literal::result(p.name, files[p.input]);
    }
    check_run(p, files, run_options, failing, what, expected);
    if (HasFatalFailure()) return;
  }
  if (untested_read_only) {
    // Said in the test's output and its XML record: not passed, untested.
    std::printf(
        "note: a read-only output.txt binds no user the programs run as here (wine, or root "
        "without an unprivileged user who reaches them), so those rounds were left out\n");
    RecordProperty("untested", "read-only output.txt");
  }
}

#ifndef _WIN32
// The input from a named pipe that hands it over in small pieces (1 to 40
// bytes a read, each once the one before is taken, in turn with pieces of
// 41 less that size), so that every token crosses the ends of reads at
// every offset: the result is the literal rules' on the same bytes.
TEST_P(Stress, InputsFromAPipeInSmallPieces) {
  const Program& p = GetParam();
  std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(p.name) % 1000 + 7));
  int checked = 0;
  for (int round = 0; round < 40; ++round) {
    const std::string text = round == 0 ? example_files(p.name).at(p.input) : p.valid(rng);
    const std::optional<std::string> expected = literal::result(p.name, text);
    if (!expected || text.size() > 4096) continue;
    const std::size_t piece = 1 + static_cast<std::size_t>(round) % 40;
    std::optional<FedPipe> feed;
    RunOptions options;
    options.setup = [&](const fs::path& dir) {
      fs::remove(dir / p.input);
      feed.emplace(text, std::vector<std::size_t>{41 - piece, piece}, dir / p.input);
    };
    options.after = [&](const fs::path&) { feed.reset(); };
    // No peak: under qemu-user each feeding thread leaves memory in the
    // test process, and what a child holds before it starts the program
    // counts in the program's peak.
    check_run(p, {{p.input, text}}, options, {}, "pieces of " + std::to_string(piece) + " bytes",
              expected, false);
    if (HasFatalFailure()) return;
    ++checked;
  }
  EXPECT_GE(checked, 20);
}
#endif

INSTANTIATE_TEST_SUITE_P(AllPrograms, Stress, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<Program>& info) {
                           return info.param.name;
                         });

// The suites that run once more under each vector level.
RUN_AT_EVERY_LEVEL(Stress);

}  // namespace
