// quorvel2 end to end: the console count, an empty "output.txt".
#include <gtest/gtest.h>

#include <string>

#include "tests/harness.hpp"

namespace {

struct ShiftCase {
  const char* what;
  std::string input;  // "input3.txt"; "<none>": no file
  std::string console;
};

std::string many_shifts(int count) {
  // 0-0, 1-1, ... : one shift a step.
  std::string text = std::to_string(count + 1) + " " + std::to_string(count);
  for (int i = 0; i < count; ++i) {
    const std::string value = std::to_string(i);
    text.append(" ").append(value).append(" ").append(value);
  }
  return text;
}

TEST(Quorvel2Program, EndToEnd) {
  const ShiftCase cases[] = {
      {"two shifts", "10 2\n0 3\n4 9\n", "2"},
      {"first match wins", "10 2\n0 8\n0 2\n", "1"},
      {"shorter first", "10 2\n0 2\n0 8\n", "2"},
      {"covering start", "10 2\n0 3\n3 9\n", "2"},
      {"ending exactly is no match", "10 3\n0 3\n1 4\n4 9\n", "2"},
      {"position reaches k - 1", "9 1\n0 7\n", "1"},
      {"k 1, first scan runs", "1 1\n0 0\n", "1"},
      {"k 1, nothing matches", "1 1\n5 6\n", "0"},
      {"k 0, no shifts", "0 0", "0"},
      {"start equals end", "3 2\n0 0\n1 1\n", "2"},
      {"end below start, target reached", "1 1\n0 -1\n", "1"},
      {"gap", "10 1\n0 7\n", "-1"},
      {"gap after two", "20 2\n0 3\n4 9\n", "-1"},
      {"cycle", "100 2\n0 5\n6 2\n", "-1"},
      {"back to the start", "100 1\n0 -1\n", "-1"},
      {"end at the top of the range", "2147483647 1\n0 2147483647\n", "1"},
      {"lowest k", "-2147483648 1\n5 6\n", "0"},
      {"more than 50 shifts", many_shifts(80), "80"},
      {"fewer pairs than n: missing are 0 to 0", "5 3\n1 4\n", "2"},
      {"fewer pairs, the 0-0 shift is taken", "2 3\n3 4\n", "1"},
      {"half a pair", "10 2\n0 3\n4", "-1"},
      {"huge n, tiny file", "10 2000000000\n0 3\n4 9\n", "2"},
      {"huge n, only missing pairs", "2 2000000000", "1"},
      {"one line", "10 2 0 3 4 9", "2"},
      {"missing file", "<none>", "0"},
      {"empty file", "", "0"},
      {"non-numeric k", "x 2 0 3 4 9", "0"},
      {"non-numeric pair", "10 2 0 3 four 9", "-1"},
      {"out-of-range k", "99999999999 1 0 5", "0"},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> files;
    if (c.input != "<none>") files["input3.txt"] = c.input;
    expect_run("quorvel2", files, c.console, "");
  }
}

}  // namespace
