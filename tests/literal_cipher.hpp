// The literal cipher, for tests and the fuzz harness: the rule of the
// line cipher with its five alphabets spelled out here (not taken from the
// program), scanned step by step for each byte, and drostane's line loop
// over a standard stream.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "runframe/host.hpp"

// The rule step by step, as written: for every position, the five
// alphabets in order, each scanned from its first member, stopping at the
// first equal member.
inline std::string literal_cipher(std::string line) {
  // Upper- and lower-case consonants, upper- and lower-case vowels,
  // digits; each consonant alphabet is 18 long, each vowel one 6.
  static const std::string alfabeti[5] = {"BCDFGHJKLMNPQRSTVZ", "bcdfghjklmnpqrstvz", "AEIOUY",
                                          "aeiouy", "0123456789"};
  const std::int32_t bounds[5] = {18, 18, 6, 6, 10};
  const std::size_t length = line.size();
  for (std::size_t k = 0; k < length; ++k) {
    for (int s = 0; s < 5; ++s) {
      const std::string& a = alfabeti[s];
      for (std::int32_t i = 0; i < bounds[s]; ++i) {
        if (line[k] == a[static_cast<std::size_t>(i)]) {
          line[k] = i == bounds[s] - 1 ? a[0] : a[static_cast<std::size_t>(i) + 1];
          break;
        }
      }
    }
  }
  return line;
}

// What drostane writes for `input`: the first integer read and dropped,
// then every line read by getline, enciphered, with a line feed, until the
// stream has reached its end (or had failed before).
// With `crlf_lines` (a host whose text lines end "\r\n") the '\r' before a
// line's '\n' is part of its end, as a text stream reads it.
inline std::string literal_drostane(const std::string& input, bool crlf_lines = host::kCrlfLines) {
  std::istringstream in(input);
  std::int32_t N = 0;
  in >> N;
  std::string out;
  std::string line;
  for (int step = 0;; ++step) {
    if (step > 0) {
      if (in.fail()) break;
      std::getline(in, line);
      // A text stream of a "\r\n" host takes the '\r' of a line end.
      if (crlf_lines && !in.eof() && !line.empty() && line.back() == '\r') line.pop_back();
      out += literal_cipher(line) + "\n";
    }
    if (in.eof()) break;
  }
  return out;
}
