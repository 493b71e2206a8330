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
// is then one table look-up per byte. `encipher` does the same to a whole
// buffer with a vector path where there is one, chosen at run time on
// x86-64: where the processor permutes bytes across 64-byte registers
// (AVX-512 VBMI), the whole table sits in four registers and each byte is
// looked up directly, 64 at a time; else (AVX2, 32 bytes at a time; NEON
// on every aarch64, 16 at a time) each byte adds the table's difference
// for its value, found by one 16-entry nibble look-up per high nibble
// that the table changes; otherwise, and for the tail, the table loop.
// Cost: O(length) per line or buffer, a 256-byte table.
// Checked by tests/cipher_test.cpp: the literal five-step scan of
// tests/literal_cipher.hpp (with its own alphabets) against the table for
// every byte value and on random lines, and both paths of `encipher`
// against it on every byte at every offset and length around the vector
// widths (each vector pass a test of its own); fuzz/cipher_fuzz.cpp feeds
// every path and the scan the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runframe/input.hpp"
#include "runframe/output.hpp"

extern const std::string cmaius;  // "BCDFGHJKLMNPQRSTVZ"
extern const std::string cminus;  // its lower-case forms, same order
extern const std::string vmaius;  // "AEIOUY"
extern const std::string vminus;  // its lower-case forms, same order
extern const std::string numeri;  // "0123456789"
extern const std::int32_t nc;     // length of cmaius, bounds both consonant alphabets
extern const std::int32_t nv;     // length of vmaius, bounds both vowel alphabets
extern const std::int32_t nn;     // length of numeri

// Replacement of every byte value.
extern const std::array<unsigned char, 256> cipher_table;

// The enciphered copy of `line`, same length: the rule a line at a time,
// the seam through which tests check the table (drostane uses encipher).
std::string criptariga(std::string line);

// Enciphers in[0, n) into out[0, n) (the two may be the same buffer).
void encipher(const char* in, char* out, std::size_t n);
// The paths `encipher` chooses between: the table loop, and the vector
// passes, `permute` (AVX-512 VBMI) before `nibbles` (AVX2, NEON); a
// vector pass the processor lacks is nullptr.
using CipherPass = void (*)(const char* in, char* out, std::size_t n);
void encipher_portable(const char* in, char* out, std::size_t n);
enum class CipherVector { permute, nibbles };
CipherPass encipher_vector(CipherVector kind);

// The line loop of drostane, after its first integer has been read from
// `in`: every line (starting with the rest of the integer's own line) is
// written enciphered, with a line break, and a read that meets the end of
// the data without a byte gives one more empty line. So what is written
// is the rest of the data, enciphered, and one line break, whatever the
// data ends with; nothing when the integer ended the data or the reading
// had failed. The bytes go through whole buffers, not lines.
void encipher_rest(Input& in, Output& out);
