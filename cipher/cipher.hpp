// The line cipher of drostane.
//
// Five fixed alphabets: upper-case consonants, lower-case consonants,
// upper-case vowels, lower-case vowels, digits. In a line, every byte of an
// alphabet becomes the next member of that alphabet (the last becomes the
// first); every other byte stays. The alphabets are disjoint, so each byte
// moves at most once.
//
// The rule is applied once to each of the 256 byte values when the program
// starts (a five-step scan per byte, in alphabet order); enciphering a line
// is then one table look-up per byte.
// Cost: O(length) per line, a 256-byte table.
// Checked by tests/cipher_test.cpp: a literal five-step scan kept in the
// test against the table for every byte value and on random lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

extern const std::string cmaius;  // "BCDFGHJKLMNPQRSTVZ"
extern const std::string cminus;  // its lower-case forms, same order
extern const std::string vmaius;  // "AEIOUY"
extern const std::string vminus;  // its lower-case forms, same order
extern const std::string numeri;  // "0123456789"
extern const std::int32_t nc;     // length of cmaius, bounds both consonant alphabets
extern const std::int32_t nv;     // length of vmaius, bounds both vowel alphabets
extern const std::int32_t nn;     // length of numeri

// Replacement of every byte value.
extern const std::array<unsigned char, 256> tabella;

// The enciphered copy of `riga`, same length.
std::string criptariga(std::string riga);
