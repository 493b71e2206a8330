#include "decoder/decode.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "runframe/input.hpp"
#include "runframe/output.hpp"
#include "runframe/pause.hpp"

std::string sorted_key(const std::string& word) {
  std::string key = word;
  std::sort(key.begin(), key.end());
  return key;
}

std::string digit_key(const std::string& word) {
  std::array<std::uint64_t, 10> counts{};
  for (const char c : word) {
    if (c >= '0' && c <= '9') ++counts[static_cast<std::size_t>(c - '0')];
  }
  std::string key(sizeof counts, '\0');
  std::memcpy(key.data(), counts.data(), sizeof counts);
  return key;
}

std::string decode(const std::vector<std::string>& sequenza, std::int64_t missing, AnagramKey key) {
  // One count per key; each word keeps a pointer to its key's count
  // (elements of an unordered_map stay where they are).
  std::unordered_map<std::string, std::int64_t> matches;
  std::vector<const std::int64_t*> count_of;
  count_of.reserve(sequenza.size());
  for (const std::string& word : sequenza) {
    std::int64_t& count = matches[key(word)];
    ++count;
    count_of.push_back(&count);
  }
  if (missing > 0) {
    const auto empty = matches.find(key(std::string()));
    if (empty != matches.end()) empty->second += missing;
  }
  std::string stringaout;
  for (std::size_t i = 0; i < sequenza.size(); ++i) {
    const std::int64_t position = *count_of[i] - 1;
    if (position < static_cast<std::int64_t>(sequenza[i].size())) {
      stringaout += sequenza[i][static_cast<std::size_t>(position)];
    }
  }
  return stringaout;
}

int run_decoder(AnagramKey key, std::string_view suffix, const char* pause_command) {
  Input in("input.txt");
  Output out = Output::result_file();

  std::int32_t N = 0;
  in.read(N);
  std::vector<std::string> sequenza;
  std::string parola;
  for (std::int32_t i = 0; i < N && in.read(parola); ++i) sequenza.push_back(parola);
  const std::int64_t missing =
      N > 0 ? std::int64_t{N} - static_cast<std::int64_t>(sequenza.size()) : 0;

  const std::string stringaout = decode(sequenza, missing, key);
  Output console = Output::console();
  console.put(stringaout);
  console.put(suffix);
  console.flush();
  out.put(stringaout);

  in.close();
  out.close();
  pausa(pause_command);
  return 0;
}
