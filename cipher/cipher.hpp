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
// is then one table look-up per byte (criptariga, the portable path).
// `encipher` does the same with the widest path the level allows: where
// the processor permutes bytes across 64-byte registers
// (AVX-512 VBMI), the whole table sits in four registers and each byte is
// looked up directly, 64 at a time; else (AVX2, 32 bytes at a time; NEON
// on every aarch64, 16 at a time) each byte adds the table's difference
// for its value, found by one 16-entry nibble look-up per high nibble
// that the table changes; otherwise, and for the tail, the table loop.
// Cost: O(length) per line or buffer, a 256-byte table.
// Checked by tests/cipher_test.cpp: the literal five-step scan of
// tests/literal_cipher.hpp (with its own alphabets) against every path on
// every byte value at every offset and length around the vector widths,
// and on random lines; fuzz/cipher_fuzz.cpp feeds every path and the scan
// the same bytes.
#pragma once

#include <cstddef>
#include <span>

#include "runframe/input.hpp"
#include "runframe/output.hpp"
#include "runframe/paths.hpp"

// Enciphers in[0, n) into out[0, n) (the two may be the same buffer),
// by the path of the current level.
void encipher(const char* in, char* out, std::size_t n);
// The paths (runframe/paths.hpp), widest first: `avx512vbmi_u8x64`
// (byte permutes), `avx2_u8x32` or `neon_u8x16` (nibble look-ups), and
// `portable`, the table loop.
using CipherPass = void (*)(const char* in, char* out, std::size_t n);
std::span<const VectorPath<CipherPass>> cipher_paths();
extern const Kernel kCipher;

// The line loop of drostane, after its first integer has been read from
// `in`: every line (starting with the rest of the integer's own line) is
// written enciphered, with a line break, and a read that meets the end of
// the data without a byte gives one more empty line. So what is written
// is the rest of the data, enciphered, and one line break, whatever the
// data ends with; nothing when the integer ended the data or the reading
// had failed. The bytes go through whole buffers, not lines.
void encipher_rest(Input& in, Output& out);
