// The anagram tests of the three decoder builds, written out rule for rule.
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
// These are the reference rules; the decoder itself groups words by the
// equivalent keys of decode.hpp, and tests/decoder_test.cpp checks the two
// against each other on every small list and on many random ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {
extern std::vector<std::string> stringa1;
extern std::vector<std::string> stringa2;
void ordina(std::string* tabella, std::int32_t conta);
bool seanagramma(std::string parola1, std::string parola2);
}  // namespace velmora

namespace velmora3 {
extern std::vector<std::string> stringa1;
extern std::vector<std::string> stringa2;
void ordina(std::string* tabella, std::int32_t conta);
bool seanagramma(std::string parola1, std::string parola2);
}  // namespace velmora3

namespace velmora2 {
bool seanagramma3(std::string parola1, std::string parola2);
}  // namespace velmora2
