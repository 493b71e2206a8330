#include "decoder/decode.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "blocks/distinct_estimate.hpp"
#include "blocks/hash_table.hpp"
#include "decoder/word_store.hpp"

namespace {

// A packed key and the count of its class: the key as two halves, which
// keeps an entry at 12 bytes (the table and its regrowth small).
struct PackedCount {
  std::uint32_t lo;
  std::uint32_t hi;
  std::uint32_t value;  // words of the class so far; 0: a free entry
  std::uint64_t key() const { return std::uint64_t{hi} << 32 | lo; }
  static PackedCount of(std::uint64_t key, std::uint32_t value) {
    return {static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32), value};
  }
};
using KeyCounts = HashTable<PackedCount, std::uint32_t{0}>;

constexpr std::size_t kAhead = 16;  // words between a probe's fetch and its use

// The passes for one kind of key.
template <typename Key>
class Decoder {
 public:
  // `keep_words`: the first pass keeps the words for the later ones (the
  // data cannot be read again); else the caller hands them over again.
  // `first_entries`: how large the first pass lets the table of packed
  // keys grow.
  Decoder(bool keep_words, std::size_t first_entries)
      : keep_words_(keep_words), first_entries_(first_entries) {}

  // The first pass: counts the word's class (and keeps the word). `word`
  // is readable Input::kSlack bytes past its end. Inline in the reading
  // loop, as is pick(): a call a word was a tenth of the instructions.
  [[gnu::always_inline]] void count(std::string_view word) {
    const std::size_t index = counted_++;
    const char* data = keep_words_ ? words_.add(word) : word.data();
    if (index % 64 == 0) ends_passed_.push_back(0);
    std::uint64_t k = 0;
    if (Key::start(data, word.size(), k)) {
      add_counting(k, index, word.size());
    } else {
      mark_if_passed(index, word.size(), ++full_[Key::full(word)]);
    }
  }
  std::size_t counted() const { return counted_; }

  // Whether the first pass stopped counting packed classes (the table
  // would have grown past its bound): then recount() each word again, in
  // order, into a table made for the classes the first pass saw.
  bool needs_recount() {
    drain_counting();
    return !counting_packed_;
  }
  void recount(const char* word, std::size_t length) {
    if (!recounting_) {
      recounting_ = true;
      const std::size_t expected = distinct_.estimate();
      packed_.reserve(expected + expected / 8 + 16);
    }
    const std::size_t index = recounted_++;
    std::uint64_t k = 0;
    if (index >= counted_ || !Key::start(word, length, k)) return;
    add_counting(k, index, length);
  }
  // The words the first pass kept, in order: `f(data, length)` each.
  template <typename F>
  void each_kept(F f) const {
    words_.each(f);
  }

  // Between the counts and the picking: the counts are complete,
  // `missing` empty words more.
  void finish_counts(std::int64_t missing) {
    drain_counting();
    // The empty word's class is packed (key 0) with both keys.
    if (missing > 0 && packed_.find(0) != 0) {
      packed_.find_or_add(0, 0) += static_cast<std::uint32_t>(missing);
    }
    // A word that is not marked appends at most one byte.
    std::size_t marked = 0;
    for (const std::uint64_t bits : ends_passed_)
      marked += static_cast<std::size_t>(std::popcount(bits));
    stringaout_.reserve(counted_ - marked);
  }

  // The last pass, a word at a time: the words of the first pass in their
  // order (no more than counted() of them are taken); `word` as count()
  // had it.
  [[gnu::always_inline]] void pick(const char* word, std::size_t length) {
    const std::size_t index = picked_++;
    if (index >= counted_) return;
    if ((ends_passed_[index / 64] >> (index % 64) & 1) != 0) return;
    std::uint64_t k = 0;
    const bool packed = Key::start(word, length, k);
    if (!packed || length > sizeof(Picking::bytes)) {
      // Its bytes would not fit the queue: what is queued goes first.
      drain_picking();
      std::uint32_t c = 0;
      if (packed) {
        Key::complete(&k, 1);
        c = packed_.find(k);
      } else if (const auto it = full_.find(Key::full({word, length})); it != full_.end()) {
        c = it->second;
      }
      if (c - 1 < length) stringaout_.push_back(word[c - 1]);
      return;
    }
    picking_.add(
        k,
        [&](Picking& w) {
          std::memcpy(w.bytes, word, sizeof w.bytes);  // within the word's slack
          w.length = static_cast<std::uint8_t>(length);
        },
        [this](std::uint64_t key) { packed_.prefetch(key); },
        [this](std::uint64_t key, const Picking& w) { pick_queued(key, w); });
  }

  // The message (after the last pass).
  BigVector<char> message() {
    drain_picking();
    return std::move(stringaout_);
  }

 private:
  struct Counting {  // a word whose class count is to go up
    std::size_t index;
    std::size_t length;
  };
  struct Picking {              // a word of a packed class whose byte is to be picked
    char bytes[Input::kSlack];  // the word's bytes (it has no more)
    std::uint8_t length;
  };

  // Packed words go through in batches of kAhead, each item filled in
  // place: a full batch has its keys made at once (the sorted key's
  // network takes several words a register) and `fetch(key)` asks for
  // their table entries; it is handed over, `handle(key, item)` each in
  // order, when the next batch is full, kAhead words later, so that the
  // entries have come by then.
  template <typename Item>
  class Batches {
   public:
    template <typename Fill, typename Fetch, typename Handle>
    void add(std::uint64_t start, Fill fill, Fetch fetch, Handle handle) {
      Batch& b = batches_[filling_];
      b.keys[b.size] = start;
      fill(b.items[b.size]);
      if (++b.size == kAhead) turn(fetch, handle);
    }
    // Hands over every item held, in order.
    template <typename Fetch, typename Handle>
    void drain(Fetch fetch, Handle handle) {
      turn(fetch, handle);
      turn(fetch, handle);
    }

   private:
    struct Batch {
      std::array<std::uint64_t, kAhead> keys{};
      std::array<Item, kAhead> items{};
      std::size_t size = 0;
    };
    template <typename Fetch, typename Handle>
    void turn(Fetch fetch, Handle handle) {
      Batch& next = batches_[filling_];
      Key::complete(next.keys.data(), next.size);
      for (std::size_t i = 0; i < next.size; ++i) fetch(next.keys[i]);
      filling_ ^= 1;
      Batch& due = batches_[filling_];
      for (std::size_t i = 0; i < due.size; ++i) handle(due.keys[i], due.items[i]);
      due.size = 0;
    }

    std::array<Batch, 2> batches_{};
    std::size_t filling_ = 0;
  };

  // A packed word whose class count is to go up (once the first pass has
  // stopped counting, only estimated).
  void add_counting(std::uint64_t start, std::size_t index, std::size_t length) {
    counting_.add(
        start,
        [&](Counting& c) {
          c.index = index;
          c.length = length;
        },
        [this](std::uint64_t key) { fetch_counting(key); },
        [this](std::uint64_t key, const Counting& c) { count(key, c); });
  }
  void fetch_counting(std::uint64_t key) {
    if (counting_packed_ || recounting_) packed_.prefetch(key);  // else only estimated
  }
  void drain_counting() {
    counting_.drain([this](std::uint64_t key) { fetch_counting(key); },
                    [this](std::uint64_t key, const Counting& c) { count(key, c); });
  }
  void drain_picking() {
    picking_.drain([this](std::uint64_t key) { packed_.prefetch(key); },
                   [this](std::uint64_t key, const Picking& w) { pick_queued(key, w); });
  }

  void count(std::uint64_t key, const Counting& c) {
    // In the first pass the table doubles, then grows kLeap times at
    // once, up to its bound and no longer: full there, it is dropped, and
    // the words are counted again.
    if (!recounting_ && counting_packed_ && packed_.full()) {
      const std::size_t factor = packed_.entries() < kDoublingEntries ? 2 : kLeap;
      const std::size_t longer = std::min(factor * packed_.entries(), first_entries_);
      if (longer > packed_.entries()) packed_.grow(longer);
      if (packed_.full()) {
        counting_packed_ = false;
        // The classes so far go into the estimate once each (as many
        // times as their words would have: an estimate counts each key
        // once).
        packed_.each([this](std::uint64_t key, std::uint32_t&) { distinct_.add(key); });
        packed_ = KeyCounts{};
      }
    }
    if (!counting_packed_ && !recounting_) {
      distinct_.add(key);
      return;
    }
    mark_if_passed(c.index, c.length, ++packed_.find_or_add(key, 0));
  }
  void pick_queued(std::uint64_t key, const Picking& w) {
    const std::uint32_t c = packed_.find(key);  // 0 for a class never counted
    if (c - 1 < w.length) stringaout_.push_back(w.bytes[c - 1]);
  }
  // Counts only grow: a word whose class already counts more words than
  // the word has bytes appends nothing, and the last pass skips it (a
  // count cut short is still a lower bound).
  void mark_if_passed(std::size_t index, std::size_t length, std::uint32_t so_far) {
    // Without a branch: which way it goes is the data's.
    ends_passed_[index / 64] |= std::uint64_t{so_far > length} << (index % 64);
  }

  bool keep_words_;
  std::size_t first_entries_;
  bool counting_packed_ = true;  // the first pass counts packed classes still
  bool recounting_ = false;
  std::size_t counted_ = 0;
  std::size_t recounted_ = 0;
  std::size_t picked_ = 0;
  WordStore words_;
  KeyCounts packed_;
  DistinctEstimate distinct_;  // the packed classes of the first pass, once it stops counting
  std::unordered_map<std::string, std::uint32_t> full_;
  Batches<Counting> counting_;
  Batches<Picking> picking_;
  BigVector<std::uint64_t> ends_passed_;  // a bit a word: its count is past its end
  BigVector<char> stringaout_;
};

template <typename Key>
std::string decode_words_as(const std::vector<std::string>& sequenza, std::int64_t missing,
                            std::size_t first_entries) {
  Decoder<Key> decoder(true, first_entries);
  std::string padded;
  for (const std::string& word : sequenza) {
    padded = word;
    padded.resize(word.size() + Input::kSlack);
    decoder.count({padded.data(), word.size()});
  }
  if (decoder.needs_recount()) {
    decoder.each_kept([&](const char* w, std::size_t n) { decoder.recount(w, n); });
  }
  decoder.finish_counts(missing);
  decoder.each_kept([&](const char* w, std::size_t n) { decoder.pick(w, n); });
  const BigVector<char> message = decoder.message();
  return std::string(message.begin(), message.end());
}

// Reads the count again and hands over up to `words` words to `take`, as
// the first pass read them (should the file have changed since, no more
// words than the first pass counted, and none it did not count picks a
// byte).
template <typename Take>
void read_words_again(Input& in, std::int64_t words, Take take) {
  in.read_again();
  std::int32_t again = 0;
  in.read(again);
  std::string_view word;
  for (std::int64_t i = 0; i < words && in.read_word(word); ++i) take(word.data(), word.size());
}

template <typename Key>
BigVector<char> decode_input_as(Input& in, std::optional<std::size_t> first_entries) {
  // A file is read again instead of keeping its words; a pipe's words are
  // kept. Decided once: every pass goes the way the first did.
  const long long file_size = in.file_size();
  const bool read_again = file_size >= 0;
  Decoder<Key> decoder(!read_again, first_entries.value_or(first_pass_entries(file_size)));
  std::int32_t N = 0;
  in.read(N);
  std::string_view word;
  while (decoder.counted() < static_cast<std::size_t>(std::max(N, 0)) && in.read_word(word)) {
    decoder.count(word);
  }
  const auto counted = static_cast<std::int64_t>(decoder.counted());
  // Each later pass: the file read again, or the words kept.
  const auto again = [&](auto take) {
    if (read_again) {
      read_words_again(in, counted, take);
    } else {
      decoder.each_kept(take);
    }
  };
  if (decoder.needs_recount()) {
    again([&](const char* w, std::size_t n) { decoder.recount(w, n); });
  }
  decoder.finish_counts(N > 0 ? std::int64_t{N} - counted : 0);
  again([&](const char* w, std::size_t n) { decoder.pick(w, n); });
  return decoder.message();
}

}  // namespace

std::string decode_words(const std::vector<std::string>& sequenza, std::int64_t missing,
                         AnagramKey key, std::size_t first_entries) {
  return key == AnagramKey::sorted ? decode_words_as<SortedBytes>(sequenza, missing, first_entries)
                                   : decode_words_as<DigitCounts>(sequenza, missing, first_entries);
}

std::size_t first_pass_entries(long long file_size) {
  const auto affordable =
      static_cast<std::size_t>(std::max(file_size, 0LL) / 3 * 2 / sizeof(PackedCount));
  return std::max(kFirstPassEntries, affordable);
}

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
