// The decoder's keys against the N*N pair tests: the bytes are a word
// list (split at whitespace, at most 40 words of at most 72 bytes, so
// that both keys' long classes come too), the first byte also the number
// of missing words (0 to 3) and whether the first pass's table is bounded
// at 16 entries (so that lists of 13 classes or more are counted again)
// or at 20 (it grows there from 16, and counts again from 16 classes).
// Every build, and every sorting network, merge and packing against the
// portable one, and the short words' vector form too; the wide32 key's
// sort against std::sort.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "decoder/decode.hpp"
#include "fuzz/bytes.hpp"
#include "runframe/input.hpp"
#include "tests/key_starts.hpp"
#include "tests/literal_anagram.hpp"
#include "tests/literal_decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int64_t missing = data[0] % 4;
  const std::size_t bound = (data[0] & 0x80) != 0   ? 16
                            : (data[0] & 0x40) != 0 ? 20
                                                    : kFirstPassEntries;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  std::vector<std::string> words;
  for (std::string w; in >> w;) {
    if (words.size() == 40 || w.size() > 72) return 0;
    words.push_back(w);
  }
  // Every sorting network gives one key to each word, and to the words
  // as one batch; every packing likewise to each wide key, and to the
  // wide keys as one batch.
  std::vector<std::uint64_t> batch;
  std::vector<std::uint64_t> wide_batch;
  for (const std::string& w : words) {
    const std::string held = w + std::string(8, '\x5a');
    std::uint64_t portable_key = 2;
    const bool packed = packed_sorted(held.data(), w.size(), portable_key, sort_paths().back().fn);
    for (const VectorPath<SortBatch>& path : sort_paths()) {
      if (!path_here(available(path), path.name)) continue;
      std::uint64_t key = 1;
      SAME(packed_sorted(held.data(), w.size(), key, path.fn), packed);
      if (packed) SAME(key, portable_key);
    }
    // Every merge gives one wide key to each word.
    const std::string wide_held = w + std::string(16, '\x5a');
    // Both forms of a short word give the same bytes.
    if (w.size() <= 32) {
      std::uint64_t vector_form[4], portable_form[4];
      const bool no_nul = keys_detail::short_word(wide_held.data(), w.size(), vector_form);
      SAME(keys_detail::short_word_portable(wide_held.data(), w.size(), portable_form), no_nul);
      SAME(no_nul, w.find('\0') == std::string::npos);
      for (std::size_t i = 0; no_nul && i < 4; ++i) SAME(vector_form[i], portable_form[i]);
    }
    std::uint64_t portable_wide[2] = {3, 3};
    const bool wide = wide_sorted(wide_held.data(), w.size(), portable_wide, sort_paths().back().fn,
                                  merge_paths().back().fn);
    for (const VectorPath<MergeHalves>& path : merge_paths()) {
      if (!path_here(available(path), path.name)) continue;
      std::uint64_t key[2] = {4, 4};
      SAME(wide_sorted(wide_held.data(), w.size(), key, nullptr, path.fn), wide);
      if (wide) {
        SAME(key[0], portable_wide[0]);
        SAME(key[1], portable_wide[1]);
      }
    }
    if (wide) {
      wide_batch.insert(wide_batch.end(), portable_wide, portable_wide + 2);
      std::uint64_t portable_packed[2] = {portable_wide[0], portable_wide[1]};
      pack_paths().back().fn(portable_packed, 1);
      for (const VectorPath<PackWide>& path : pack_paths()) {
        if (!path_here(available(path), path.name)) continue;
        std::uint64_t packed[2] = {portable_wide[0], portable_wide[1]};
        path.fn(packed, 1);
        SAME(packed[0], portable_packed[0]);
        SAME(packed[1], portable_packed[1]);
      }
    }
    // The wide32 key's sorted bytes against std::sort: 17 to 32 bytes
    // and no NUL, zeros below.
    std::uint64_t quad[4] = {5, 5, 5, 5};
    const bool wide32 = wide32_sorted(wide_held.data(), w.size(), quad);
    SAME(wide32, w.size() > 16 && w.size() <= 32 && w.find('\0') == std::string::npos);
    if (wide32) {
      std::string sorted = std::string(32 - w.size(), '\0') + w;
      std::sort(sorted.begin(), sorted.end(), [](char a, char b) {
        return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
      });
      for (std::size_t i = 0; i < 32; ++i) {
        SAME(quad[i / 8] >> (8 * (i % 8)) & 0xffu,
             std::uint64_t{static_cast<unsigned char>(sorted[i])});
      }
    }
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      bytes |= std::uint64_t{static_cast<unsigned char>(held[i])} << (8 * i);
    }
    batch.push_back(bytes);
  }
  std::vector<std::uint64_t> portable = batch;
  sort_paths().back().fn(portable.data(), portable.size());
  for (const VectorPath<SortBatch>& path : sort_paths()) {
    if (!path_here(available(path), path.name)) continue;
    std::vector<std::uint64_t> sorted = batch;
    path.fn(sorted.data(), sorted.size());
    SAME(sorted, portable);
  }
  {
    std::vector<std::uint64_t> sorted = batch;
    sort_lanes(sorted.data(), sorted.size());
    SAME(sorted, portable);
  }
  std::vector<std::uint64_t> portable_packed = wide_batch;
  pack_paths().back().fn(portable_packed.data(), portable_packed.size() / 2);
  for (const VectorPath<PackWide>& path : pack_paths()) {
    if (!path_here(available(path), path.name)) continue;
    std::vector<std::uint64_t> packed = wide_batch;
    path.fn(packed.data(), packed.size() / 2);
    SAME(packed, portable_packed);
  }
  std::vector<std::string> full = words;
  full.resize(words.size() + static_cast<std::size_t>(missing));
  const std::string literal_sorted = literal_decode(full, velmora::seanagramma);
  SAME(literal_decode(full, velmora3::seanagramma), literal_sorted);
  const std::string literal_digits = literal_decode(full, velmora2::seanagramma3);
  // Through the reader, as the programs decode: the count, the words, and
  // a buffer small enough that words cross its refills; a file read again
  // for each pass, and the same bytes as data that goes by once (a pipe's
  // words kept).
  std::string text = std::to_string(words.size() + static_cast<std::size_t>(missing));
  for (const std::string& w : words) text += " " + w;
  for (const AnagramKey key : {AnagramKey::sorted, AnagramKey::digits}) {
    const std::string& literal = key == AnagramKey::sorted ? literal_sorted : literal_digits;
    for (const bool once : {false, true}) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
      Input reader(once ? pipe_of_bytes(bytes, text.size()) : open_bytes(bytes, text.size()),
                   3 + data[0] % 13);
      const BigVector<char> message = decode_input(reader, key, bound);
      SAME(std::string(message.begin(), message.end()), literal);
    }
  }
  return 0;
}
