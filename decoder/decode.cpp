// The decoder's run over an input (decoder/decode.hpp): how many passes,
// and what each reads.
#include "decoder/decode.hpp"

#include <algorithm>
#include <cstdint>

#include "decoder/decoder.hpp"

namespace {

// The passes' word callbacks are inlined into the reading loops by name
// (always_inline): a call a word costs a tenth of the instructions of
// the shortest words, and the compiler's own choice moved from one pass
// to the other as their code grew.

// Reads the count again and hands over up to `words` words to `take`, as
// the first pass read them (should the file have changed since, no more
// words than the first pass counted; a word whose class it did not count
// picks nothing, unless it stands where a word alone in its wide class
// stood: that place picks its first byte, unchecked).
template <typename Take>
void read_words_again(Input& in, std::int64_t words, Take take) {
  in.read_again();
  std::int32_t again = 0;
  in.read(again);
  const auto each = [&](std::string_view word) __attribute__((always_inline)) {
    take(word.data(), word.size());
  };
  in.read_words(static_cast<std::size_t>(std::max<std::int64_t>(words, 0)), each);
}

template <typename Key>
BigVector<char> decode_input_as(Input& in, std::optional<std::size_t> first_entries) {
  // A file is read again instead of keeping its words; a pipe's words are
  // kept. Decided once: every pass goes the way the first did.
  const long long file_size = in.file_size();
  const bool read_again = file_size >= 0;
  std::int32_t N = 0;
  in.read(N);
  Decoder<Key> decoder(!read_again, first_entries.value_or(first_pass_entries(file_size)),
                       static_cast<std::size_t>(std::max(N, 0)), read_again ? &in : nullptr,
                       file_size);
  const auto count = [&](std::string_view word) __attribute__((always_inline)) {
    decoder.count_class(word);
  };
  in.read_words(static_cast<std::size_t>(std::max(N, 0)), count);
  const auto counted = static_cast<std::int64_t>(decoder.words_counted());
  // Each later pass: the file read again, or the words kept.
  const auto again = [&](auto take) {
    if (read_again) {
      read_words_again(in, counted, take);
    } else {
      decoder.each_kept(take);
    }
  };
  if (decoder.needs_recount()) {
    again([&](const char* w, std::size_t n) { decoder.recount_class(w, n); });
  }
  decoder.finish_counts(N > 0 ? std::int64_t{N} - counted : 0);
  const auto pick = [&](const char* w, std::size_t n) __attribute__((always_inline)) {
    decoder.pick_letter(w, n);
  };
  again(pick);
  return decoder.message();
}

}  // namespace

BigVector<char> decode_input(Input& in, AnagramKey key, std::optional<std::size_t> first_entries) {
  return key == AnagramKey::sorted ? decode_input_as<SortedBytes>(in, first_entries)
                                   : decode_input_as<DigitCounts>(in, first_entries);
}

void write_message(Input& in, AnagramKey key, std::string_view ending, Output& result,
                   Output& console) {
  const BigVector<char> stringaout = decode_input(in, key);
  const std::string_view message(stringaout.data(), stringaout.size());
  console.put(message);
  console.put(ending);
  result.put(message);
}
