#include "decoder/decode.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "blocks/distinct_estimate.hpp"
#include "blocks/growing_array.hpp"
#include "blocks/hash_table.hpp"
#include "blocks/lookahead.hpp"
#include "decoder/long_classes.hpp"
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

// A wide or wide32 key (its bytes packed into kParts 32-bit parts: 95
// bits in three, 175 in six) and the count of its class, or while the
// class has one word that word's place; found by kHash of the key's u64s,
// the parts telling the classes that share it. 16 bytes an entry for a
// wide key (four to a cache line), 28 for a wide32 one.
template <std::size_t kParts, std::uint64_t (*kHash)(const std::uint64_t*)>
struct WideEntry {
  static constexpr std::size_t kWords = (kParts + 1) / 2;  // the key's u64s
  std::uint32_t parts[kParts];
  // 0: a free entry; kAlone and a place: a class of one word, the word
  // at that place in the list (places are below 2^31); else the count.
  std::uint32_t value;
  static constexpr std::uint32_t kAlone = std::uint32_t{1} << 31;
  std::uint32_t count() const { return (value & kAlone) != 0 ? 1 : value; }
  // The key's u64 i (the last one of an odd number of parts below 2^32).
  std::uint64_t word(std::size_t i) const {
    const std::uint64_t high = 2 * i + 1 < kParts ? parts[2 * i + 1] : 0;
    return high << 32 | parts[2 * i];
  }
  std::uint64_t key() const {
    std::uint64_t k[kWords];
    for (std::size_t i = 0; i < kWords; ++i) k[i] = word(i);
    return kHash(k);
  }
  bool holds(const std::uint64_t* key) const {
    for (std::size_t i = 0; i < kWords; ++i) {
      if (word(i) != key[i]) return false;
    }
    return true;
  }
  void hold(const std::uint64_t* key) {
    for (std::size_t p = 0; p < kParts; ++p) {
      parts[p] = static_cast<std::uint32_t>(key[p / 2] >> (32 * (p % 2)));
    }
  }
  static WideEntry of(std::uint64_t, std::uint32_t value) { return {{}, value}; }
};
using WideCount = WideEntry<3, keys_detail::wide_hash>;
using Wide32Count = WideEntry<6, keys_detail::wide32_hash>;
static_assert(sizeof(WideCount) == 16 && sizeof(Wide32Count) == 28);
using WideCounts = HashTable<WideCount, std::uint32_t{0}>;
using Wide32Counts = HashTable<Wide32Count, std::uint32_t{0}>;

constexpr std::size_t kAhead = 16;  // words between a probe's fetch and its use
// A word of at most this many bytes whose bytes a batch needs waits there
// with the others (a copy of it, where the list is read again); a longer
// one, whose own bytes cost more than a wait, is taken at once.
constexpr std::size_t kQueuedBytes = 256;

// A batch's wide (kWords 2) or wide32 (4) keys in the order queued,
// kWords u64 each, and the item each belongs to.
template <std::size_t kWords>
struct QueuedKeys {
  std::array<std::uint64_t, kWords * kAhead> words{};
  std::array<std::uint8_t, kAhead> items{};
  std::size_t size = 0;
  const std::uint64_t* at(std::size_t i) const { return words.data() + kWords * i; }
  // Queues `key` for item `item`; gives its number among the keys.
  std::uint8_t add(const std::uint64_t* key, std::size_t item) {
    std::copy_n(key, kWords, words.data() + kWords * size);
    items[size] = static_cast<std::uint8_t>(item);
    return static_cast<std::uint8_t>(size++);
  }
  // Completes the keys (`complete(words, n)`) and puts each one's
  // `hash(key)` in `hashes` at its item.
  template <typename Complete, typename Hash>
  void finish(Complete complete, Hash hash, std::uint64_t* hashes) {
    if (size == 0) return;
    complete(words.data(), size);
    for (std::size_t i = 0; i < size; ++i) hashes[items[i]] = hash(at(i));
  }
};

// Copies a word in steps of 16 bytes (fixed-size moves): `from` is
// readable Input::kSlack bytes past its end, and `to` has room for
// `length` rounded up to a step.
inline void copy_in_steps(char* to, const char* from, std::size_t length) {
  for (std::size_t at = 0; at < length; at += Input::kSlack) {
    std::memcpy(to + at, from + at, Input::kSlack);
  }
}

// The passes for one kind of key.
template <typename Key>
class Decoder {
 public:
  // `keep_words`: the first pass keeps the words for the later ones (the
  // data cannot be read again); else the caller hands them over again.
  // `first_entries`: how large the first pass lets the table of packed
  // keys grow; `announced`: the words the list says it has, and `file`
  // the file the first pass reads them from (`file_size` bytes), else
  // nullptr (they size the tables' growths, nothing more).
  Decoder(bool keep_words, std::size_t first_entries, std::size_t announced,
          const Input* file = nullptr, long long file_size = -1)
      : keep_words_(keep_words),
        first_entries_(first_entries),
        announced_(announced),
        file_(file),
        file_size_(file_size) {}

  // The first pass: counts the word's class (and keeps the word). `word`
  // is readable Input::kSlack bytes past its end. Inline in the reading
  // loop, as is pick_letter(): a call a word was a tenth of the instructions.
  [[gnu::always_inline]] void count_class(std::string_view word) {
    const std::size_t index = counted_++;
    const char* data = keep_words_ ? words_.add(word) : word.data();
    if (index % 64 == 0) {
      ends_passed_.push_back(0);
      if (!alone_.empty()) alone_.push_back(0);
    }
    std::uint64_t k = 0;
    std::uint64_t high = 0;
    if (Key::start(data, word.size(), k)) {
      add_counting(k, index, word.size());
    } else if (Key::wide_start(data, word.size(), k, high)) {
      counting_.wide.get().add(0, [&](Waiting& w, Batch& b) {
        w.index = index;
        queue_halves(w, b, k, high, word.size());
      });
    } else if (std::uint64_t quad[4]; Key::wide32_start(data, word.size(), quad)) {
      counting_.wide32.get().add(0, [&](Waiting& w, Batch& b) {
        w.index = index;
        queue_wide32(w, b, quad, word.size());
      });
    } else {
      count_long(data, index, word.size());
    }
  }
  std::size_t words_counted() const { return counted_; }

  // Whether the first pass stopped counting packed classes (the table
  // would have grown past its bound): then recount_class() each word again, in
  // order, into a table made for the classes the first pass saw.
  bool needs_recount() {
    drain_counting();
    return !counting_packed_;
  }
  void recount_class(const char* word, std::size_t length) {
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
    long_.forget_words();
    // The empty word's class is packed (key 0) with both keys.
    if (missing > 0 && packed_.find(0) != 0) {
      packed_.find_or_add(0, 0) += static_cast<std::uint32_t>(missing);
    }
    // A word that is not marked appends at most one byte: its own place
    // in the message, its slot.
    std::size_t marked = 0;
    for (const std::uint64_t bits : ends_passed_)
      marked += static_cast<std::size_t>(std::popcount(bits));
    stringaout_.resize(counted_ - marked);
    filled_.resize((counted_ - marked + 63) / 64);
  }

  // The last pass, a word at a time: the words of the first pass in their
  // order (no more than words_counted() of them are taken); `word` as
  // count_class() had it. Each word not marked has its slot, whatever
  // order the batches hand the words over in.
  [[gnu::always_inline]] void pick_letter(const char* word, std::size_t length) {
    const std::size_t index = picked_++;
    if (index >= counted_) return;
    if ((ends_passed_[index / 64] >> (index % 64) & 1) != 0) {
      // A long word's place counts all the same.
      if (Key::has_long_key(word, length)) ++long_picked_;
      return;
    }
    const std::size_t slot = slots_++;
    std::uint64_t k = 0;
    if (!Key::start(word, length, k)) {
      pick_unpacked(word, length, index, slot);
      return;
    }
    if (length <= Key::kInlineBytes) {
      picking_.packed.add(k, [&](Waiting& w, Batch&) {
        w.index = slot;
        copy_in_steps(w.bytes, word, length);
        w.length = static_cast<std::uint32_t>(length);
        w.kind = Kind::packed;
      });
    } else if (length <= kQueuedBytes) {
      picking_.packed.add(k, [&](Waiting& w, Batch& b) {
        w.index = slot;
        queue_bytes(w, b, word, length);
        w.kind = Kind::packed_outside;
      });
    } else {
      // Picked at once.
      Key::complete(&k, 1);
      const std::uint32_t c = packed_.find(k);
      if (c - 1 < length) put(slot, word[c - 1]);
    }
  }

  // The message (after the last pass).
  BigVector<char> message() {
    picking_.drain();
    // The slots that picked a byte, in order: a block of 64 at once where
    // all of them did.
    std::size_t kept = 0;
    for (std::size_t block = 0; block < filled_.size(); ++block) {
      const std::size_t first = 64 * block;
      const std::size_t slots = std::min<std::size_t>(64, slots_ - std::min(slots_, first));
      if (filled_[block] == ~std::uint64_t{0} && slots == 64) {
        std::memmove(stringaout_.data() + kept, stringaout_.data() + first, 64);
        kept += 64;
        continue;
      }
      for (std::size_t i = 0; i < slots; ++i) {
        stringaout_[kept] = stringaout_[first + i];
        kept += filled_[block] >> i & 1;
      }
    }
    stringaout_.resize(kept);
    return std::move(stringaout_);
  }

 private:
  // The packed kinds first: the stages take them by one comparison.
  enum class Kind : std::uint8_t {
    packed,          // a packed class; picking: its bytes inline
    packed_outside,  // picking a packed class whose bytes are outside the item
    wide,            // a wide class: its halves in the batch; picking: its bytes inline
    wide32,          // a wide32 class: its key in the batch; picking: its bytes outside
    long_class,      // counting a long class: its hash, its bytes outside the item
  };
  // A word in a batch: its place and length, and where its bytes are
  // when they are needed: inline up to Key::kInlineBytes, else the first
  // pass's kept copy or a copy in the batch.
  struct Waiting {
    std::size_t index;  // counting: its place in the list; picking: its slot
    std::uint32_t length;
    Kind kind;
    std::uint8_t pair;   // a wide(32) class's: which of the batch's wide(32) keys is its
    std::uint64_t hash;  // a long class's
    const char* kept;    // a word the first pass keeps, else nullptr
    std::size_t at;      // else where in the batch's bytes its copy is
    char bytes[Key::kInlineBytes];
  };
  static_assert(Key::kInlineBytes % Input::kSlack == 0);
  struct Batch {
    // The items and copies are written before they are read: not
    // cleared, so that a small list touches only the batches it fills.
    Batch() {}  // not `= default`: the ring's value-initialization would clear them
    std::array<std::uint64_t, kAhead> keys{};  // a wide(32) class's: its hash once completed
    std::array<Waiting, kAhead> items;
    QueuedKeys<2> wide;    // the wide classes' keys
    QueuedKeys<4> wide32;  // the wide32 classes'
    std::size_t size = 0;
    std::size_t used = 0;  // bytes of copies
    // Copies of its words, each readable for Input::kSlack bytes.
    char bytes[kAhead * kQueuedBytes + Input::kSlack];
    const char* outside(const Waiting& w) const {
      return w.kept != nullptr ? w.kept : bytes + w.at;
    }
  };

  // Words of one kind go through in batches of kAhead, each item filled
  // in place: a full batch has its packed keys made at once (the sorted
  // key's network takes several words a register) and
  // `stages.fetch(key, item)` asks for the table entries of its words; it
  // is handed over, `stages.handle(key, item, batch)` each in order, when
  // the next batch is full, kAhead words of its kind later, so that the
  // entries have come by then.
  // The batches are a look-ahead ring of two (blocks/lookahead.hpp), the
  // one being filled the last pushed.
  template <typename Stages>
  class Batches {
   public:
    // `packed_keys`: the batches hold packed keys to complete.
    Batches(Stages stages, bool packed_keys)
        : stages_(stages), packed_keys_(packed_keys), filling_(&ring_.next(hand_over())) {}
    template <typename Fill>
    void add(std::uint64_t start, Fill fill) {
      Batch& b = *filling_;
      b.keys[b.size] = start;
      fill(b.items[b.size], b);
      if (++b.size == kAhead) turn();
    }
    // Hands over every item held, in order.
    void drain() {
      send(*filling_);
      ring_.drain(hand_over());
      filling_ = &ring_.next(hand_over());
    }

   private:
    // Out of line, as a batch's work is: add() stays small enough to be
    // inlined into the reading loops.
    [[gnu::noinline]] void turn() {
      send(*filling_);
      filling_ = &ring_.next(hand_over());
    }
    // Inlined: a function that only prefetches has no effects the
    // compiler keeps, and it drops the call (as it did here for the digit
    // key, whose keys need no completing).
    [[gnu::always_inline]] void send(Batch& full) {
      if (packed_keys_) Key::complete(full.keys.data(), full.size);
      full.wide.finish([](std::uint64_t* k, std::size_t n) { Key::complete_wide(k, n); },
                       [](const std::uint64_t* k) { return keys_detail::wide_hash(k); },
                       full.keys.data());
      full.wide32.finish([](std::uint64_t* k, std::size_t n) { Key::complete_wide32(k, n); },
                         [](const std::uint64_t* k) { return keys_detail::wide32_hash(k); },
                         full.keys.data());
      for (std::size_t i = 0; i < full.size; ++i) stages_.fetch(full.keys[i], full.items[i]);
    }
    auto hand_over() {
      return [this](Batch& due) {
        for (std::size_t i = 0; i < due.size; ++i) stages_.handle(due.keys[i], due.items[i], due);
        due.size = 0;
        due.used = 0;
        due.wide.size = 0;
        due.wide32.size = 0;
      };
    }

    Stages stages_;
    bool packed_keys_;
    Lookahead<Batch, 2> ring_;
    Batch* filling_;
  };

  // A word whose bytes wait outside its item: the first pass's kept
  // copy, else a copy in the batch.
  void queue_bytes(Waiting& w, Batch& b, const char* word, std::size_t length) {
    w.length = static_cast<std::uint32_t>(length);
    w.kept = keep_words_ ? word : nullptr;
    if (w.kept == nullptr) {
      w.at = b.used;
      copy_in_steps(b.bytes + b.used, word, length);
      b.used += length;
    }
  }

  // A wide class's halves, unsorted, into the batch (`w` its item
  // b.size, the one being filled).
  static void queue_halves(Waiting& w, Batch& b, std::uint64_t low, std::uint64_t high,
                           std::size_t length) {
    const std::uint64_t halves[2] = {low, high};
    w.pair = b.wide.add(halves, b.size);
    w.length = static_cast<std::uint32_t>(length);
    w.kind = Kind::wide;
  }
  // A wide32 class's bytes, unsorted, into the batch (likewise).
  static void queue_wide32(Waiting& w, Batch& b, const std::uint64_t* quad, std::size_t length) {
    w.pair = b.wide32.add(quad, b.size);
    w.length = static_cast<std::uint32_t>(length);
    w.kind = Kind::wide32;
  }

  // The first pass on a long class: each word is given its class's
  // number, in the words' order (long_numbers_), so that the last pass
  // needs no search.
  [[gnu::noinline]] void count_long(const char* word, std::size_t index, std::size_t length) {
    if (length > kQueuedBytes) {
      counting_long_.drain();  // the numbers stay in the words' order
      add_long(long_.hash(word, length), word, length, keep_words_, index);
      return;
    }
    counting_long_.get().add(0, [&](Waiting& w, Batch& b) {
      w.index = index;
      queue_bytes(w, b, word, length);
      w.kind = Kind::long_class;
      w.hash = long_.hash(word, length);
    });
  }
  void add_long(std::uint64_t hash, const char* word, std::size_t length, bool kept,
                std::size_t index) {
    grow_at_pace(long_, long_pace_, index);
    const std::uint32_t number = long_.add(hash, word, length, kept);
    long_numbers_.push_back(number);
    mark_if_passed(index, length, long_.count(number));
  }
  // The last pass on a long class not marked: the count of the number
  // the first pass gave the word in this place, when the word read now
  // has that class's hash (a file changed since picks from another
  // class's count only by a chance of one in 2^32); its byte into `slot`.
  [[gnu::noinline]] void pick_long(const char* word, std::size_t length, std::size_t slot) {
    const std::size_t place = long_picked_++;
    const std::uint32_t c =
        place < long_numbers_.size()
            ? long_.count_if_hash(long_numbers_[place], long_.hash(word, length))
            : 0;
    if (c - 1 < length) put(slot, word[c - 1]);
  }

  // The last pass on a word with no packed key, not marked: a long
  // class's, else a wide or wide32 class's, its count looked up in its
  // batch (a wide word's bytes inline, a wide32 word's outside the item).
  [[gnu::noinline]] void pick_unpacked(const char* word, std::size_t length, std::size_t index,
                                       std::size_t slot) {
    std::uint64_t low = 0, high = 0;
    if (Key::wide_start(word, length, low, high)) {
      if (picked_alone(word, index, slot)) return;
      picking_.wide.get().add(0, [&](Waiting& w, Batch& b) {
        w.index = slot;
        copy_in_steps(w.bytes, word, length);
        queue_halves(w, b, low, high, length);
      });
      return;
    }
    std::uint64_t quad[4] = {};
    if (!Key::wide32_start(word, length, quad)) {
      pick_long(word, length, slot);
      return;
    }
    if (picked_alone(word, index, slot)) return;
    picking_.wide32.get().add(0, [&](Waiting& w, Batch& b) {
      w.index = slot;
      queue_bytes(w, b, word, length);
      queue_wide32(w, b, quad, length);
    });
  }
  // Whether the word in place `index` is alone in its wide(32) class:
  // then its first byte goes into `slot`, with no search. (No wide class
  // counted, no marks: a file changed since.)
  bool picked_alone(const char* word, std::size_t index, std::size_t slot) {
    if (alone_.empty() || (alone_[index / 64] >> (index % 64) & 1) == 0) return false;
    put(slot, word[0]);
    return true;
  }
  // A word's byte into its slot of the message.
  void put(std::size_t slot, char byte) {
    stringaout_[slot] = byte;
    filled_[slot / 64] |= std::uint64_t{1} << (slot % 64);
  }

  // A packed word whose class count is to go up (once the first pass has
  // stopped counting, only estimated).
  void add_counting(std::uint64_t start, std::size_t index, std::size_t length) {
    counting_.packed.add(start, [&](Waiting& w, Batch&) {
      w.index = index;
      w.length = static_cast<std::uint32_t>(length);
      w.kind = Kind::packed;
    });
  }
  void drain_counting() {
    counting_.drain();
    counting_long_.drain();
  }

  struct CountingStages {
    Decoder* d;
    // The packed words first: the most of most lists.
    [[gnu::always_inline]] void fetch(std::uint64_t key, const Waiting& w) const {
      if (w.kind == Kind::packed) {
        if (d->counting_packed_ || d->recounting_) d->packed_.prefetch(key);  // else estimated
      } else if (w.kind == Kind::wide) {
        d->wide_.prefetch(key);
      } else if (w.kind == Kind::wide32) {
        d->wide32_.prefetch(key);
      } else {
        d->long_.prefetch(w.hash);
      }
    }
    void handle(std::uint64_t key, const Waiting& w, const Batch& b) const {
      if (w.kind == Kind::packed) {
        d->count_packed(key, w);
      } else if (w.kind == Kind::wide) {
        d->count_wide(d->wide_, d->wide_pace_, key, w, b.wide.at(w.pair));
      } else if (w.kind == Kind::wide32) {
        d->count_wide(d->wide32_, d->wide32_pace_, key, w, b.wide32.at(w.pair));
      } else {
        d->add_long(w.hash, b.outside(w), w.length, w.kept != nullptr, w.index);
      }
    }
  };
  struct PickingStages {
    Decoder* d;
    // The packed words first (the two packed kinds come first in Kind).
    [[gnu::always_inline]] void fetch(std::uint64_t key, const Waiting& w) const {
      if (w.kind <= Kind::packed_outside) {
        d->packed_.prefetch(key);
      } else if (w.kind == Kind::wide) {
        d->wide_.prefetch(key);
      } else if (w.kind == Kind::wide32) {
        d->wide32_.prefetch(key);
      }
    }
    void handle(std::uint64_t key, const Waiting& w, const Batch& b) const {
      if (w.kind <= Kind::packed_outside) {
        const char* word = w.kind == Kind::packed ? w.bytes : b.outside(w);
        const std::uint32_t c = d->packed_.find(key);  // 0 for a class never counted
        if (c - 1 < w.length) d->put(w.index, word[c - 1]);
        return;
      }
      // A wide or wide32 class: its count, 0 for a class never counted.
      const bool wide = w.kind == Kind::wide;
      const std::uint32_t c = wide ? count_of(d->wide_, key, b.wide.at(w.pair))
                                   : count_of(d->wide32_, key, b.wide32.at(w.pair));
      if (c - 1 < w.length) d->put(w.index, (wide ? w.bytes : b.outside(w))[c - 1]);
    }
    template <typename Entry>
    static std::uint32_t count_of(const HashTable<Entry, std::uint32_t{0}>& table,
                                  std::uint64_t hash, const std::uint64_t* key) {
      const Entry* e = table.find_matching(hash, [&](const Entry& c) { return c.holds(key); });
      return e != nullptr ? e->count() : 0;
    }
  };

  void count_packed(std::uint64_t key, const Waiting& w) {
    // In the first pass the table grows (next_packed_entries()) up to its
    // bound and no longer: full there, it is dropped, and the words are
    // counted again.
    if (!recounting_ && counting_packed_ && packed_.full()) {
      const std::size_t longer = std::min(next_packed_entries(w.index), first_entries_);
      if (longer > packed_.entries()) packed_.grow(longer);
      if (packed_.full()) {
        counting_packed_ = false;
        // The classes so far go into the estimate once each (as many
        // times as their words would have: an estimate counts each key
        // once).
        packed_.each([this](std::uint64_t k, std::uint32_t&) { distinct_.add(k); });
        packed_ = KeyCounts{};
      }
    }
    if (!counting_packed_ && !recounting_) {
      distinct_.add(key);
      return;
    }
    mark_if_passed(w.index, w.length, ++packed_.find_or_add(key, 0));
  }
  // The words announced, but no more than the file would hold at the
  // bytes a word so far (a count far above the words sizes no table);
  // data that is not a file, as announced.
  std::size_t expected_words() const {
    const long long read = file_ != nullptr ? file_->position() : 0;
    if (read <= 0 || file_size_ < 0) return announced_;
    const double words =
        static_cast<double>(file_size_) / static_cast<double>(read) * static_cast<double>(counted_);
    return words < static_cast<double>(announced_) ? static_cast<std::size_t>(words) : announced_;
  }
  // The packed table's next size in the first pass, full now with the
  // words before `index` counted: twice the size while it is below
  // kDoublingEntries; past that, room_at_rate(), at least twice and at
  // most kLeap times the size.
  std::size_t next_packed_entries(std::size_t index) {
    const std::size_t now = packed_.entries();
    if (now < kDoublingEntries) return 2 * now;
    return room_at_rate(packed_pace_, now, index, 2 * now, kLeap * now);
  }
  // Where a table last grew: its classes then, and the words before.
  struct Pace {
    std::size_t classes = 0;
    std::size_t words = 0;
  };
  // The next size of a table of `now` entries, full (3/4 of them hold
  // classes): entries for its classes and as many more as the rest of the
  // words announced would bring at the pace they came since the table last
  // grew (`pace`, now moved to here: the words before `index`), 2/3 full,
  // from `least` to `most`. The pace since the last growth, not since the
  // start: a list's new classes most often come ever more slowly.
  std::size_t room_at_rate(Pace& pace, std::size_t now, std::size_t index, std::size_t least,
                           std::size_t most) {
    const std::size_t classes = now / 4 * 3;
    const std::size_t words = index + 1;
    const std::size_t expected = expected_words();
    const std::size_t rest = expected > words ? expected - words : 0;
    const std::size_t added = classes - std::min(classes, pace.classes);
    const std::size_t span = std::max<std::size_t>(1, words - std::min(words, pace.words));
    const std::size_t projected = classes + added / span * rest + added % span * rest / span;
    pace = Pace{classes, words};
    return std::clamp(projected / 2 * 3, least, most);
  }
  // The wide, wide32 and long tables (`table`, its `pace`), before a
  // class is added at `index`: grown when full, by at least half, to
  // room_at_rate(); at most four times while fewer than one in
  // kTrustedPace of the words expected are read (a pace taken from the
  // first few words may stop at once), then as far as the pace says (one
  // growth where there were two: each moves every entry). A wide class
  // costs about 24 bytes where the classes come at an even pace, and up
  // to 86 in a table that leapt just as they stopped coming; past the
  // eighth, at most 24 bytes a word expected (all of them new classes);
  // a wide32 class 42 to 150.
  template <typename Table>
  void grow_at_pace(Table& table, Pace& pace, std::size_t index) {
    if (!table.full()) return;
    const std::size_t now = table.entries();
    const bool trusted = index >= expected_words() / kTrustedPace;
    table.grow(room_at_rate(pace, now, index, now + now / 2,
                            trusted ? std::numeric_limits<std::size_t>::max() : 4 * now));
  }
  // A wide or wide32 class's count (in `table`, grown at `pace`) up by one.
  template <typename Entry>
  void count_wide(HashTable<Entry, std::uint32_t{0}>& table, Pace& pace, std::uint64_t hash,
                  const Waiting& w, const std::uint64_t* key) {
    grow_at_pace(table, pace, w.index);
    bool added = false;
    Entry& e = table.find_or_add_matching(
        hash, Entry::kAlone | static_cast<std::uint32_t>(w.index),
        [&](const Entry& c) { return c.holds(key); }, added);
    if (added) {
      if (alone_.empty()) alone_.assign(ends_passed_.size(), 0);
      alone_[w.index / 64] |= std::uint64_t{1} << (w.index % 64);
      e.hold(key);
    } else {
      if ((e.value & Entry::kAlone) != 0) {
        const std::uint32_t first = e.value & ~Entry::kAlone;
        alone_[first / 64] &= ~(std::uint64_t{1} << (first % 64));
      }
      e.value = e.count() + 1;
    }
    mark_if_passed(w.index, w.length, e.count());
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
  std::size_t announced_;
  const Input* file_;
  long long file_size_;
  Pace packed_pace_;  // the first pass's packed table
  Pace wide_pace_;
  Pace wide32_pace_;
  Pace long_pace_;
  bool counting_packed_ = true;  // the first pass counts packed classes still
  bool recounting_ = false;
  std::size_t counted_ = 0;
  std::size_t recounted_ = 0;
  std::size_t picked_ = 0;
  WordStore words_;
  KeyCounts packed_;
  WideCounts wide_;            // the wide classes' counts, from the first pass on
  Wide32Counts wide32_;        // the wide32 classes'
  DistinctEstimate distinct_;  // the packed classes of the first pass, once it stops counting
  LongClasses<Key> long_;
  GrowingArray<std::uint32_t> long_numbers_;  // each long word's class, in order
  std::size_t long_picked_ = 0;               // long words the last pass has taken
  // Batches made at the first word of their kind: a list without such
  // words touches none of their memory (a batch is 5 to 7 KiB).
  template <typename Stages>
  class LaterBatches {
   public:
    explicit LaterBatches(Stages stages) : stages_(stages) {}
    Batches<Stages>& get() {
      if (!batches_) batches_ = std::make_unique<Batches<Stages>>(stages_, false);
      return *batches_;
    }
    void drain() {
      if (batches_) batches_->drain();
    }

   private:
    Stages stages_;
    std::unique_ptr<Batches<Stages>> batches_;
  };
  // A pass's batches, one a kind of key: each batch holds words of one
  // kind, so that it completes its keys at once and its words take one
  // way through the stages.
  template <typename Stages>
  struct Streams {
    explicit Streams(Stages stages) : packed(stages, true), wide(stages), wide32(stages) {}
    void drain() {
      packed.drain();
      wide.drain();
      wide32.drain();
    }
    Batches<Stages> packed;
    LaterBatches<Stages> wide, wide32;
  };
  Streams<CountingStages> counting_{CountingStages{this}};
  LaterBatches<CountingStages> counting_long_{CountingStages{this}};  // the long classes'
  Streams<PickingStages> picking_{PickingStages{this}};
  BigVector<std::uint64_t> ends_passed_;  // a bit a word: its count is past its end
  // A bit a word: the only word of its wide class (set when the class
  // is added, cleared when a second word joins it); empty until a wide
  // class is, then as long as ends_passed_.
  BigVector<std::uint64_t> alone_;
  BigVector<char> stringaout_;       // the message: a slot a word not marked, then compacted
  BigVector<std::uint64_t> filled_;  // a bit a slot: it holds a byte
  std::size_t slots_ = 0;            // slots the last pass has given
};

template <typename Key>
std::string decode_words_as(const std::vector<std::string>& sequenza, std::int64_t missing,
                            std::size_t first_entries) {
  Decoder<Key> decoder(true, first_entries, sequenza.size());
  std::string padded;
  for (const std::string& word : sequenza) {
    padded = word;
    padded.resize(word.size() + Input::kSlack);
    decoder.count_class({padded.data(), word.size()});
  }
  if (decoder.needs_recount()) {
    decoder.each_kept([&](const char* w, std::size_t n) { decoder.recount_class(w, n); });
  }
  decoder.finish_counts(missing);
  decoder.each_kept([&](const char* w, std::size_t n) { decoder.pick_letter(w, n); });
  const BigVector<char> message = decoder.message();
  return std::string(message.begin(), message.end());
}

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
  in.read_words(static_cast<std::size_t>(std::max<std::int64_t>(words, 0)),
                [&](std::string_view word) { take(word.data(), word.size()); });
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
  in.read_words(static_cast<std::size_t>(std::max(N, 0)),
                [&](std::string_view word) { decoder.count_class(word); });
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
  again([&](const char* w, std::size_t n) { decoder.pick_letter(w, n); });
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
