// Decoder<Key>: the passes over a word list for one kind of key
// (decoder/keys.hpp), and what they keep between them. The first pass
// (count_class()) counts each word's class as it is read, in the table
// of its key kind (decoder/entries.hpp; long classes: long_classes.hpp),
// and marks the words whose class already counts more words than they
// have bytes (counts only grow: such a word appends nothing) and those
// alone in their wide(32) class. When the packed table stops at its bound
// (decoder/growth.hpp) the packed classes are only estimated, and a
// recount (recount_class()) counts them again into a table made for the
// estimate. The last pass (pick_letter()) makes each other word's key
// again, reads its count and puts its byte into its slot
// (decoder/message.hpp). Every pass takes its words in batches of one
// kind of key (decoder/batches.hpp); a short sorted word's kind comes
// from its length, and its batch without a branch (a list may mix the
// kinds at random). doc/design.md follows one word.
// Cost: O(total bytes) time; memory: two bits a word, the tables (at
// most 3/4 full), 4 KiB for the estimate, 4 bytes a long word, a byte and
// a bit a slot. Checked by tests/decoder_test.cpp against the literal
// N*N rule through decode_input(), and by fuzz/decoder_fuzz.cpp.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "blocks/distinct_estimate.hpp"
#include "blocks/growing_array.hpp"
#include "decoder/batches.hpp"
#include "decoder/entries.hpp"
#include "decoder/growth.hpp"
#include "decoder/long_classes.hpp"
#include "decoder/message.hpp"
#include "decoder/word_store.hpp"
#include "runframe/input.hpp"

template <typename Key>
class Decoder {
  using Waiting = ::Waiting<Key>;
  using Batch = ::Batch<Key>;

 public:
  // `first_entries`: how large the first pass lets the table of packed
  // keys grow; `announced`: the words the list says it has, and `file`
  // the file the first pass reads them from (`file_size` bytes), else
  // nullptr (they size the tables' growths, nothing more).
  Decoder(bool keep_words, std::size_t first_entries, std::size_t announced, const Input* file,
          long long file_size)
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
    const std::size_t length = word.size();
    if constexpr (Key::kWide) {
      // The kind of a short word's key without a branch: a list may mix
      // the kinds at random.
      if (length <= 32) {
        const auto kind = static_cast<Kind>(keys_detail::short_kind(length));
        if (counting_.of_kind(kind).add_short(data, length, [&](Waiting& w) {
              w.index = index;
              w.length = static_cast<std::uint32_t>(length);
              w.kind = kind;
            })) {
          return;
        }
      }
    } else if (std::uint64_t k = 0; Key::start(data, length, k)) {
      add_counting(k, index, length);
      return;
    }
    count_long(data, index, length);
  }
  std::size_t words_counted() const { return counted_; }

  // Whether the first pass stopped counting packed classes (the table
  // would have grown past its bound): then recount_class() each word
  // again, in order.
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
    // A word that is not marked appends at most one byte: its slot.
    std::size_t marked = 0;
    for (const std::uint64_t bits : ends_passed_)
      marked += static_cast<std::size_t>(std::popcount(bits));
    message_.size_for(counted_ - marked);
  }

  // The last pass, a word at a time: the words of the first pass in their
  // order (no more than words_counted() of them are taken); `word` as
  // count_class() had it.
  [[gnu::always_inline]] void pick_letter(const char* word, std::size_t length) {
    const std::size_t index = picked_++;
    if (index >= counted_) return;
    if ((ends_passed_[index / 64] >> (index % 64) & 1) != 0) {
      // A long word's place counts all the same.
      if (Key::has_long_key(word, length)) ++long_picked_;
      return;
    }
    const std::size_t slot = message_.next_slot();
    std::uint64_t k = 0;
    if constexpr (Key::kWide) {
      if (length <= 32 && pick_short(word, length, index, slot)) return;
      pick_long(word, length, slot);
    } else if (!Key::start(word, length, k)) {
      pick_long(word, length, slot);
    } else if (length <= kQueuedBytes) {
      picking_.packed.add(k, [&](Waiting& w, Batch& b) {
        w.index = slot;
        w.kind = Kind::packed;
        if (length <= Key::kInlineBytes) {
          copy_in_steps(w.bytes, word, length);
          w.length = static_cast<std::uint32_t>(length);
        } else {
          b.queue_bytes(w, word, length, keep_words_);
        }
      });
    } else {
      // Picked at once.
      Key::complete(&k, 1);
      const std::uint32_t c = packed_.find(k);
      if (c - 1 < length) message_.put(slot, word[c - 1]);
    }
  }

  // The message (after the last pass).
  BigVector<char> message() {
    picking_.drain();
    return message_.compact();
  }

 private:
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
    void handle(std::uint64_t key, const Waiting& w, const Batch& b, std::size_t i) const {
      if (w.kind == Kind::packed) {
        d->count_packed(key, w);
      } else if (w.kind == Kind::wide) {
        d->count_wide(d->wide_, d->wide_pace_, key, w, b.wide_key(i));
      } else if (w.kind == Kind::wide32) {
        d->count_wide(d->wide32_, d->wide32_pace_, key, w, b.wide32_key(i));
      } else {
        d->add_long(w.hash, b.outside(w), w.length, w.kept != nullptr, w.index);
      }
    }
  };
  struct PickingStages {
    Decoder* d;
    // The packed words first.
    [[gnu::always_inline]] void fetch(std::uint64_t key, const Waiting& w) const {
      if (w.kind == Kind::packed) {
        d->packed_.prefetch(key);
      } else if (w.kind == Kind::wide) {
        d->wide_.prefetch(key);
      } else {
        d->wide32_.prefetch(key);
      }
    }
    void handle(std::uint64_t key, const Waiting& w, const Batch& b, std::size_t i) const {
      if (w.kind == Kind::packed) {
        const char* word = w.length <= Key::kInlineBytes ? w.bytes : b.outside(w);
        const std::uint32_t c = d->packed_.find(key);  // 0 for a class never counted
        if (c - 1 < w.length) d->message_.put(w.index, word[c - 1]);
        return;
      }
      const std::uint32_t c = w.kind == Kind::wide ? count_of(d->wide_, key, b.wide_key(i))
                                                   : count_of(d->wide32_, key, b.wide32_key(i));
      if (c - 1 < w.length) d->message_.put(w.index, w.bytes[c - 1]);
    }
  };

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
  std::size_t expected() const {
    return expected_words(announced_, file_size_, file_ != nullptr ? file_->position() : 0,
                          counted_);
  }

  void count_packed(std::uint64_t key, const Waiting& w) {
    // In the first pass the table grows up to its bound and no longer:
    // full there, it is dropped, and the words are counted again.
    if (!recounting_ && counting_packed_ && packed_.full()) {
      const std::size_t longer =
          std::min(next_packed_entries(packed_pace_, packed_.entries(), w.index, expected()),
                   first_entries_);
      if (longer > packed_.entries()) packed_.grow(longer);
      if (packed_.full()) {
        counting_packed_ = false;
        // The classes so far go into the estimate once each (an estimate
        // counts each key once).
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
  // The wide, wide32 and long tables, before a class is added at `index`.
  template <typename Table>
  void grow_at_pace(Table& table, Pace& pace, std::size_t index) {
    if (!table.full()) return;
    table.grow(next_class_entries(pace, table.entries(), index, expected()));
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
      b.queue_bytes(w, word, length, keep_words_);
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
    if (c - 1 < length) message_.put(slot, word[c - 1]);
  }

  // The last pass on a word of at most 32 bytes not marked (false for a
  // word with a NUL byte, which is long): where a wide(32) word alone in
  // its class stood, its first byte goes into `slot` (no search, and
  // unchecked: no wide class counted, no marks, and the word there is
  // the same unless the file changed since); else it waits in its
  // kind's batch, its bytes inline: the 16 at `word`, then the 16 after
  // them where it has more (else the same again).
  [[gnu::always_inline]] bool pick_short(const char* word, std::size_t length, std::size_t index,
                                         std::size_t slot) {
    const auto kind = static_cast<Kind>(keys_detail::short_kind(length));
    const auto fill = [&](Waiting& w) {
      w.index = slot;
      std::memcpy(w.bytes, word, 16);
      std::memcpy(w.bytes + 16, word + 16 * static_cast<std::size_t>(length > 16), 16);
      w.length = static_cast<std::uint32_t>(length);
      w.kind = kind;
    };
    if (kind == Kind::packed) return picking_.packed.add_short(word, length, fill);
    if (!alone_.empty() && (alone_[index / 64] >> (index % 64) & 1) != 0) {
      message_.put(slot, word[0]);
      return true;
    }
    return picking_.of_kind(kind).add_short(word, length, fill);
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
  Streams<Key, CountingStages> counting_{CountingStages{this}};
  LaterBatches<Key, CountingStages> counting_long_{CountingStages{this},
                                                   Kind::long_class};  // the long classes'
  Streams<Key, PickingStages> picking_{PickingStages{this}};
  BigVector<std::uint64_t> ends_passed_;  // a bit a word: its count is past its end
  // A bit a word: the only word of its wide(32) class (set when the
  // class is added, cleared when a second word joins it); empty until a
  // wide class is, then as long as ends_passed_.
  BigVector<std::uint64_t> alone_;
  MessageSlots message_;
};
