// The literal decoding rule, for tests and the fuzz harness:
// every word against every word with the build's pair test.
#pragma once

#include <functional>
#include <string>
#include <vector>

using PairTest = std::function<bool(std::string, std::string)>;

// The decoding rule written out: every word against every word, missing
// words present as empty words; a count past the end appends nothing.
inline std::string literal_decode(const std::vector<std::string>& words, const PairTest& test) {
  std::string message;
  for (const std::string& word : words) {
    std::size_t count = 0;
    for (const std::string& other : words) count += test(word, other) ? 1 : 0;
    if (count - 1 <= word.size()) message += word.substr(count - 1, 1);
  }
  return message;
}
