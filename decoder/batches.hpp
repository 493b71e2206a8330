// The decoder's batches: words of one kind of key go through in batches
// of kAhead, each item filled in place. A full batch has its keys made at
// once (the sorted key's network takes several words a register; a wide
// or wide32 batch's keys merged and packed together) and
// `stages.fetch(key, item)` asks for the table entries of its words; it
// is handed over, `stages.handle(key, item, batch)` each in order, when
// the next batch of its kind is full, kAhead words later, so that the
// entries have come by then. The batches are a look-ahead ring of two
// (blocks/lookahead.hpp), the one being filled the last pushed.
// A pass keeps one stream of batches a kind of key (Streams): each batch
// holds words of one kind, so that its words take one way through the
// stages; the streams of the kinds a list never has are never made
// (LaterBatches: a batch is 5 to 7 KiB).
// A word waits with its place and length, and its bytes where they are
// needed: inline up to Key::kInlineBytes, else the first pass's kept copy
// or a copy in the batch (up to kQueuedBytes; a longer word is taken at
// once by the caller, its own bytes costing more than a wait).
// Cost: O(1) a word, plus its key's share of the batch; memory: two
// batches a stream. Checked by tests/decoder_test.cpp (lists of every
// kind and of mixed kinds, across batch and copy sizes) and
// fuzz/decoder_fuzz.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "blocks/lookahead.hpp"
#include "decoder/keys.hpp"
#include "runframe/input.hpp"

inline constexpr std::size_t kAhead = 16;  // words between a probe's fetch and its use
inline constexpr std::size_t kQueuedBytes = 256;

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

// The packed kinds first: the stages take them by one comparison.
enum class Kind : std::uint8_t {
  packed,          // a packed class; picking: its bytes inline
  packed_outside,  // picking a packed class whose bytes are outside the item
  wide,            // a wide class: its halves in the batch; picking: its bytes inline
  wide32,          // a wide32 class: its key in the batch; picking: its bytes outside
  long_class,      // counting a long class: its hash, its bytes outside the item
};

template <typename Key>
struct Waiting {
  std::size_t index;  // counting: its place in the list; picking: its slot
  std::uint32_t length;
  Kind kind;
  std::uint8_t pair;   // a wide(32) class's: which of the batch's wide(32) keys is its
  std::uint64_t hash;  // a long class's
  const char* kept;    // a word the first pass keeps, else nullptr
  std::size_t at;      // else where in the batch's bytes its copy is
  char bytes[Key::kInlineBytes];
  static_assert(Key::kInlineBytes % Input::kSlack == 0);
};

template <typename Key>
struct Batch {
  // The items and copies are written before they are read: not
  // cleared, so that a small list touches only the batches it fills.
  Batch() {}  // not `= default`: the ring's value-initialization would clear them
  std::array<std::uint64_t, kAhead> keys{};  // a wide(32) class's: its hash once completed
  std::array<Waiting<Key>, kAhead> items;
  QueuedKeys<2> wide;    // the wide classes' keys
  QueuedKeys<4> wide32;  // the wide32 classes'
  std::size_t size = 0;
  std::size_t used = 0;  // bytes of copies
  // Copies of its words, each readable for Input::kSlack bytes.
  char bytes[kAhead * kQueuedBytes + Input::kSlack];
  const char* outside(const Waiting<Key>& w) const {
    return w.kept != nullptr ? w.kept : bytes + w.at;
  }
  // A word whose bytes wait outside its item `w`: `kept` (the first
  // pass's copy), else a copy in the batch.
  void queue_bytes(Waiting<Key>& w, const char* word, std::size_t length, bool kept) {
    w.length = static_cast<std::uint32_t>(length);
    w.kept = kept ? word : nullptr;
    if (!kept) {
      w.at = used;
      copy_in_steps(bytes + used, word, length);
      used += length;
    }
  }
  // A wide class's halves, unsorted (`w` the item being filled).
  void queue_halves(Waiting<Key>& w, std::uint64_t low, std::uint64_t high, std::size_t length) {
    const std::uint64_t halves[2] = {low, high};
    w.pair = wide.add(halves, size);
    w.length = static_cast<std::uint32_t>(length);
    w.kind = Kind::wide;
  }
  // A wide32 class's bytes, unsorted (likewise).
  void queue_wide32(Waiting<Key>& w, const std::uint64_t* quad, std::size_t length) {
    w.pair = wide32.add(quad, size);
    w.length = static_cast<std::uint32_t>(length);
    w.kind = Kind::wide32;
  }
};

template <typename Key, typename Stages>
class Batches {
 public:
  // `packed_keys`: the batches hold packed keys to complete.
  Batches(Stages stages, bool packed_keys)
      : stages_(stages), packed_keys_(packed_keys), filling_(&ring_.next(hand_over())) {}
  // Fills the next item (`fill(item, batch)`), its packed key begun as
  // `start`.
  template <typename Fill>
  void add(std::uint64_t start, Fill fill) {
    Batch<Key>& b = *filling_;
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
  [[gnu::always_inline]] void send(Batch<Key>& full) {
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
    return [this](Batch<Key>& due) {
      for (std::size_t i = 0; i < due.size; ++i) stages_.handle(due.keys[i], due.items[i], due);
      due.size = 0;
      due.used = 0;
      due.wide.size = 0;
      due.wide32.size = 0;
    };
  }

  Stages stages_;
  bool packed_keys_;
  Lookahead<Batch<Key>, 2> ring_;
  Batch<Key>* filling_;
};

// Batches made at the first word of their kind: a list without such
// words touches none of their memory.
template <typename Key, typename Stages>
class LaterBatches {
 public:
  explicit LaterBatches(Stages stages) : stages_(stages) {}
  Batches<Key, Stages>& get() {
    if (!batches_) batches_ = std::make_unique<Batches<Key, Stages>>(stages_, false);
    return *batches_;
  }
  void drain() {
    if (batches_) batches_->drain();
  }

 private:
  Stages stages_;
  std::unique_ptr<Batches<Key, Stages>> batches_;
};

// A pass's batches, one stream a kind of key with a packed or wide(32)
// key (the first pass queues the long classes in a stream of its own).
template <typename Key, typename Stages>
struct Streams {
  explicit Streams(Stages stages) : packed(stages, true), wide(stages), wide32(stages) {}
  void drain() {
    packed.drain();
    wide.drain();
    wide32.drain();
  }
  Batches<Key, Stages> packed;
  LaterBatches<Key, Stages> wide, wide32;
};
