// The decoder's batches: words of one kind of key go through in batches
// of kAhead, each item filled in place. A full batch has its keys made at
// once (the sorted key's network takes several words a register; a wide
// or wide32 batch's keys merged and packed together) and
// `stages.fetch(key, item)` asks for the table entries of its words; it
// is handed over, `stages.handle(key, item, batch, i)` each in order, when
// the next batch of its kind is full, kAhead words later, so that the
// entries have come by then. The batches are a look-ahead ring of two
// (blocks/lookahead.hpp), the one being filled the last pushed.
// A pass keeps one stream of batches a kind of key (Streams): each batch
// holds words of one kind, so that its words take one way through the
// stages; the streams of the kinds a list never has are never made
// (a batch is 5 to 8 KiB). A short sorted word goes to the stream of its
// kind, found without a branch (Streams::of_kind()), its bytes read
// straight into its item (add_short()).
// A word waits with its place and length, and its bytes where they are
// needed: inline up to Key::kInlineBytes, else the first pass's kept copy
// or a copy in the batch (up to kQueuedBytes; a longer word is taken at
// once by the caller, its own bytes costing more than a wait).
// Cost: O(1) a word, plus its key's share of the batch; memory: two
// batches a stream. Checked by tests/decoder_test.cpp (lists of every
// kind and of mixed kinds, across batch and copy sizes) and
// fuzz/decoder_fuzz.cpp.
#pragma once

#include <algorithm>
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

// Copies a word in steps of 16 bytes (fixed-size moves): `from` is
// readable Input::kSlack bytes past its end, and `to` has room for
// `length` rounded up to a step.
inline void copy_in_steps(char* to, const char* from, std::size_t length) {
  for (std::size_t at = 0; at < length; at += Input::kSlack) {
    std::memcpy(to + at, from + at, Input::kSlack);
  }
}

// The kinds of key a batch holds; a short word's kind is its number.
enum class Kind : std::uint8_t {
  packed,      // a packed class; picking: its bytes inline up to Key::kInlineBytes
  wide,        // a wide class: its halves in the batch; picking: its bytes inline
  wide32,      // a wide32 class: its quad in the batch; picking: its bytes inline
  long_class,  // counting a long class: its hash, its bytes outside the item
};

template <typename Key>
struct Waiting {
  std::size_t index;  // counting: its place in the list; picking: its slot
  std::uint32_t length;
  Kind kind;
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
  // Item i's wide key at wide[2i], its wide32 key (a short word's
  // bytes as it is added) at wide32[4i].
  std::array<std::uint64_t, 2 * kAhead> wide{};
  std::array<std::uint64_t, 4 * kAhead> wide32{};
  std::size_t size = 0;
  std::size_t used = 0;  // bytes of copies
  // Copies of its words, each readable for Input::kSlack bytes.
  char bytes[kAhead * kQueuedBytes + Input::kSlack];
  const std::uint64_t* wide_key(std::size_t i) const { return wide.data() + 2 * i; }
  std::uint64_t* wide_key(std::size_t i) { return wide.data() + 2 * i; }
  const std::uint64_t* wide32_key(std::size_t i) const { return wide32.data() + 4 * i; }
  std::uint64_t* wide32_key(std::size_t i) { return wide32.data() + 4 * i; }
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
};

template <typename Key, typename Stages>
class Batches {
 public:
  // `kind`: the key the batches hold, which a full one completes (a
  // packed key by Key::complete(), a wide or wide32 one by its merges and
  // packing; a long class has its hash already).
  Batches(Stages stages, Kind kind)
      : stages_(stages), kind_(kind), filling_(&ring_.next(hand_over())) {}
  Batches(const Batches&) = delete;
  Batches& operator=(const Batches&) = delete;
  // Fills the next item (`fill(item, batch)`), its packed key begun as
  // `start`.
  template <typename Fill>
  void add(std::uint64_t start, Fill fill) {
    Batch<Key>& b = *filling_;
    b.keys[b.size] = start;
    fill(b.items[b.size], b);
    if (++b.size == kAhead) turn();
  }
  // A short word of this stream's kind (keys_detail::short_kind()) as
  // the next item (`fill(item)`), false (nothing added) for a word with a
  // NUL byte: its bytes go straight into the item's wide32 key, its first
  // 8 also into its packed start (a wide batch takes its halves from there
  // when it is sent).
  template <typename Fill>
  [[gnu::always_inline]] bool add_short(const char* word, std::size_t length, Fill fill) {
    Batch<Key>& b = *filling_;
    const std::size_t at = b.size;
    std::uint64_t* quad = b.wide32_key(at);
    if (!keys_detail::short_word(word, length, quad)) return false;
    b.keys[at] = quad[0];
    fill(b.items[at]);
    if (++b.size == kAhead) turn();
    return true;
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
    const std::size_t n = full.size;
    if (kind_ == Kind::packed) {
      Key::complete(full.keys.data(), n);
    } else if (kind_ == Kind::wide && n > 0) {
      // Every item's (a fixed count: no branch on the batch's size).
      for (std::size_t i = 0; i < kAhead; ++i) {
        std::copy_n(full.wide32_key(i), 2, full.wide_key(i));
      }
      Key::complete_wide(full.wide.data(), n);
      for (std::size_t i = 0; i < n; ++i) full.keys[i] = keys_detail::wide_hash(full.wide_key(i));
    } else if (kind_ == Kind::wide32 && n > 0) {
      Key::complete_wide32(full.wide32.data(), n);
      for (std::size_t i = 0; i < n; ++i) {
        full.keys[i] = keys_detail::wide32_hash(full.wide32_key(i));
      }
    }
    for (std::size_t i = 0; i < n; ++i) stages_.fetch(full.keys[i], full.items[i]);
  }
  auto hand_over() {
    return [this](Batch<Key>& due) {
      for (std::size_t i = 0; i < due.size; ++i) {
        stages_.handle(due.keys[i], due.items[i], due, i);
      }
      due.size = 0;
      due.used = 0;
    };
  }

  Stages stages_;
  Kind kind_;
  Lookahead<Batch<Key>, 2> ring_;
  Batch<Key>* filling_;
};

// Batches made at the first word of their kind: a list without such
// words touches none of their memory.
template <typename Key, typename Stages>
class LaterBatches {
 public:
  LaterBatches(Stages stages, Kind kind) : stages_(stages), kind_(kind) {}
  Batches<Key, Stages>& get() {
    if (!batches_) make();
    return *batches_;
  }
  void drain() {
    if (batches_) batches_->drain();
  }

 private:
  [[gnu::noinline]] void make() {
    batches_ = std::make_unique<Batches<Key, Stages>>(stages_, kind_);
  }
  Stages stages_;
  Kind kind_;
  std::unique_ptr<Batches<Key, Stages>> batches_;
};

// A pass's batches, one stream a kind of key with a packed or wide(32)
// key (the first pass queues the long classes in a stream of its own);
// of_kind() takes a short word's.
template <typename Key, typename Stages>
class Streams {
 public:
  explicit Streams(Stages stages)
      : packed(stages, Kind::packed), wide_(stages, Kind::wide), wide32_(stages, Kind::wide32) {}
  Streams(const Streams&) = delete;
  Streams& operator=(const Streams&) = delete;
  // The stream of keys of kind `kind` (packed, wide or wide32), made at
  // its first word: found without a branch on the kind.
  [[gnu::always_inline]] Batches<Key, Stages>& of_kind(Kind kind) {
    Batches<Key, Stages>* s = by_kind_[static_cast<std::size_t>(kind)];
    if (s == nullptr) s = make(kind);
    return *s;
  }
  void drain() {
    packed.drain();
    wide_.drain();
    wide32_.drain();
  }
  Batches<Key, Stages> packed;

 private:
  [[gnu::noinline]] Batches<Key, Stages>* make(Kind kind) {
    Batches<Key, Stages>* s = &(kind == Kind::wide ? wide_ : wide32_).get();
    by_kind_[static_cast<std::size_t>(kind)] = s;
    return s;
  }
  LaterBatches<Key, Stages> wide_, wide32_;
  Batches<Key, Stages>* by_kind_[3] = {&packed, nullptr, nullptr};
};
