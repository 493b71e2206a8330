// The anagram tests of the three decoder builds, written out rule for
// rule: the reference the decoder's keys are checked against (tests and
// the decoder fuzz harness).
//
// velmora::seanagramma / velmora3::seanagramma: two words pass when they
//   are equal, or have the same length and the same bytes in some order.
//   Both words are split into one-byte strings in the scratch tables
//   stringa1 and stringa2, each table is sorted with the build's ordina and
//   the tables are compared entry by entry.
// velmora::ordina: bubble form, full passes until a pass exchanges nothing.
// velmora3::ordina: exchange form, n(n-1)/2 comparisons whatever the order.
// velmora2::seanagramma3: two words pass when each decimal digit occurs in
//   both equally often; every other byte is ignored, lengths are not
//   compared.
// Entries compare as std::string does: bytes as unsigned values 0..255.
//
// Cost: seanagramma O(L^2) (bubble, exchange); seanagramma3 O(10 L).
// The scratch tables grow to the longest pair compared (at least 80).
// The decoder itself groups words by the equivalent keys of
// decoder/keys.hpp; tests/decoder_test.cpp checks the two against each
// other on every small list and on many random ones.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace literal_anagram {

using Ordina = void (*)(std::string*, std::int32_t);

inline bool sort_and_compare(const std::string& word1, const std::string& word2, Ordina ordina,
                             std::vector<std::string>& stringa1,
                             std::vector<std::string>& stringa2) {
  if (word1 == word2) return true;
  if (word1.size() != word2.size()) return false;
  const std::size_t l = word1.size();
  if (stringa1.size() < l) {
    stringa1.resize(l);
    stringa2.resize(l);
  }
  for (std::size_t k = 0; k < l; ++k) {
    stringa1[k] = word1.substr(k, 1);
    stringa2[k] = word2.substr(k, 1);
  }
  ordina(stringa1.data(), static_cast<std::int32_t>(l));
  ordina(stringa2.data(), static_cast<std::int32_t>(l));
  for (std::size_t k = 0; k < l; ++k) {
    if (stringa1[k] != stringa2[k]) return false;
  }
  return true;
}

}  // namespace literal_anagram

namespace velmora {

inline std::vector<std::string> stringa1(80);
inline std::vector<std::string> stringa2(80);

inline void ordina(std::string* words, std::int32_t count) {
  bool ordinato = false;
  while (!ordinato) {
    ordinato = true;
    for (std::int32_t k = 0; k < count - 1; ++k) {
      if (words[k + 1] < words[k]) {
        words[k].swap(words[k + 1]);
        ordinato = false;
      }
    }
  }
}

inline bool seanagramma(std::string word1, std::string word2) {
  return literal_anagram::sort_and_compare(word1, word2, ordina, stringa1, stringa2);
}

}  // namespace velmora

namespace velmora3 {

inline std::vector<std::string> stringa1(80);
inline std::vector<std::string> stringa2(80);

inline void ordina(std::string* words, std::int32_t count) {
  for (std::int32_t i = 0; i <= count - 2; ++i) {
    for (std::int32_t j = i + 1; j <= count - 1; ++j) {
      if (words[j] < words[i]) words[i].swap(words[j]);
    }
  }
}

inline bool seanagramma(std::string word1, std::string word2) {
  return literal_anagram::sort_and_compare(word1, word2, ordina, stringa1, stringa2);
}

}  // namespace velmora3

namespace velmora2 {

inline bool seanagramma3(std::string word1, std::string word2) {
  const std::string cifre = "0123456789";
  std::int32_t count1 = 0;
  std::int32_t count2 = 0;
  for (std::size_t d = 0; d <= 9; ++d) {
    for (std::size_t k = 0; k < word1.size(); ++k) {
      if (word1.substr(k, 1) == cifre.substr(d, 1)) ++count1;
    }
    for (std::size_t k = 0; k < word2.size(); ++k) {
      if (word2.substr(k, 1) == cifre.substr(d, 1)) ++count2;
    }
    if (count1 != count2) return false;
    count1 = 0;
    count2 = 0;
  }
  return true;
}

}  // namespace velmora2
