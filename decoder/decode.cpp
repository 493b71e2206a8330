#include "decoder/decode.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <unordered_map>

#include "runframe/input.hpp"
#include "runframe/memory.hpp"
#include "runframe/output.hpp"
#include "runframe/pause.hpp"
#include "runframe/report.hpp"

namespace {

static_assert(std::endian::native == std::endian::little, "byte i of a word is lane i of a key");

// The first n bytes of a u64 (n <= 8).
constexpr std::array<std::uint64_t, 9> kLowBytes = [] {
  std::array<std::uint64_t, 9> t{};
  for (std::size_t n = 1; n <= 8; ++n) t[n] = ~std::uint64_t{0} >> (64 - 8 * n);
  return t;
}();

// The word's bytes as a u64, byte i in bits 8i, zero past its length
// (at most 8); the word is readable for 8 bytes.
std::uint64_t load8(const char* word, std::size_t length) {
  std::uint64_t x;
  std::memcpy(&x, word, 8);
  return x & kLowBytes[length];
}

// Whether one of the word's first `length` bytes is NUL: padding with 0
// sorts below every byte, so such a NUL would be lost in the padding.
bool has_nul(std::uint64_t x, std::size_t length) {
  const std::uint64_t v = x | ~kLowBytes[length];  // padding never counts
  return ((v - 0x0101010101010101u) & ~v & 0x8080808080808080u) != 0;
}

std::string full_sorted(std::string_view word) {
  std::string key(word);
  std::sort(key.begin(), key.end());
  return key;
}

// What one byte adds to a packed digit key: 1 in its digit's six bits.
constexpr std::array<std::uint64_t, 256> kDigitUnit = [] {
  std::array<std::uint64_t, 256> t{};
  for (int d = 0; d < 10; ++d) t[static_cast<std::size_t>('0' + d)] = std::uint64_t{1} << (6 * d);
  return t;
}();

std::string full_digits(std::string_view word) {
  std::array<std::uint64_t, 10> counts{};
  for (const char c : word) {
    if (c >= '0' && c <= '9') ++counts[static_cast<std::size_t>(c - '0')];
  }
  std::string key(sizeof counts, '\0');
  std::memcpy(key.data(), counts.data(), sizeof counts);
  return key;
}

// The eight lanes of x in ascending order, by 19 exchanges.
[[gnu::always_inline]] inline std::uint64_t sort_lanes_portable(std::uint64_t x) {
  std::array<unsigned, 8> b{};
  for (std::size_t i = 0; i < 8; ++i) b[i] = static_cast<unsigned>(x >> (8 * i)) & 0xffu;
  // Each exchange by a mask rather than a branch (the words' bytes are
  // random to the branch predictor).
  auto [b0, b1, b2, b3, b4, b5, b6, b7] = b;
  const auto ce = [](unsigned& x, unsigned& y) {
    const unsigned swap = (x ^ y) & (0u - static_cast<unsigned>(y < x));
    x ^= swap;
    y ^= swap;
  };
  ce(b0, b2);
  ce(b1, b3);
  ce(b4, b6);
  ce(b5, b7);
  ce(b0, b4);
  ce(b1, b5);
  ce(b2, b6);
  ce(b3, b7);
  ce(b0, b1);
  ce(b2, b3);
  ce(b4, b5);
  ce(b6, b7);
  ce(b2, b4);
  ce(b3, b5);
  ce(b1, b4);
  ce(b3, b6);
  ce(b1, b2);
  ce(b3, b4);
  ce(b5, b6);
  b = {b0, b1, b2, b3, b4, b5, b6, b7};
  std::uint64_t k = 0;
  for (std::size_t i = 0; i < 8; ++i) k |= std::uint64_t{b[i]} << (8 * i);
  return k;
}

#ifdef __SSE2__
// Lane masks of one step of the bitonic network: `low` the lanes i with
// bit J of i clear (they meet lane i + J), `take_min` the lanes that keep
// the smaller byte (the low lane of a pair in an ascending run of K
// lanes, the high lane in a descending one).
constexpr std::uint64_t lanes(int j, int k, bool take_min) {
  std::uint64_t m = 0;
  for (int i = 0; i < 8; ++i) {
    const bool low = (i & j) == 0;
    const bool ascending = (i & k) == 0;
    if ((take_min ? low == ascending : low)) m |= std::uint64_t{0xff} << (8 * i);
  }
  return m;
}

template <int J, int K>
__m128i bitonic_step(__m128i x) {
  const __m128i low = _mm_set1_epi64x(static_cast<long long>(lanes(J, K, false)));
  const __m128i take_min = _mm_set1_epi64x(static_cast<long long>(lanes(J, K, true)));
  const __m128i partner = _mm_or_si128(_mm_and_si128(low, _mm_srli_epi64(x, 8 * J)),
                                       _mm_andnot_si128(low, _mm_slli_epi64(x, 8 * J)));
  const __m128i lo = _mm_min_epu8(x, partner);
  const __m128i hi = _mm_max_epu8(x, partner);
  return _mm_or_si128(_mm_and_si128(take_min, lo), _mm_andnot_si128(take_min, hi));
}

// The eight lanes of x in ascending order, by a bitonic network of six
// vector steps.
[[gnu::always_inline]] inline std::uint64_t sort_lanes_vector(std::uint64_t x) {
  __m128i v = _mm_cvtsi64_si128(static_cast<long long>(x));
  v = bitonic_step<1, 2>(v);
  v = bitonic_step<2, 4>(v);
  v = bitonic_step<1, 4>(v);
  v = bitonic_step<4, 8>(v);
  v = bitonic_step<2, 8>(v);
  v = bitonic_step<1, 8>(v);
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
}
#else
inline std::uint64_t sort_lanes_vector(std::uint64_t x) {
  return sort_lanes_portable(x);
}
#endif

// The packed sorted key by one of the networks: none past 8 bytes or with
// a NUL byte.
template <std::uint64_t (*sort_lanes)(std::uint64_t)>
[[gnu::always_inline]] inline bool sorted(const char* word, std::size_t length,
                                          std::uint64_t& key) {
  if (length > 8) return false;
  const std::uint64_t x = load8(word, length);
  if (has_nul(x, length)) return false;
  key = sort_lanes(x);
  return true;
}

[[gnu::always_inline]] inline bool digits(const char* word, std::size_t length,
                                          std::uint64_t& key) {
  std::uint64_t k = 0;
  if (length <= 8) {
    // Eight look-ups whatever the length: padding bytes add nothing.
    const std::uint64_t x = load8(word, length);
    for (std::size_t i = 0; i < 8; ++i) k += kDigitUnit[(x >> (8 * i)) & 0xffu];
  } else if (length < 64) {
    // No count can reach 64: the fields cannot overflow into each other.
    for (std::size_t i = 0; i < length; ++i) k += kDigitUnit[static_cast<unsigned char>(word[i])];
  } else {
    std::array<std::size_t, 10> counts{};
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned d = static_cast<unsigned char>(word[i]) - unsigned{'0'};
      if (d < 10) ++counts[d];
    }
    for (std::size_t d = 0; d < 10; ++d) {
      if (counts[d] >= 64) return false;
      k |= std::uint64_t{counts[d]} << (6 * d);
    }
  }
  key = k;
  return true;
}

struct SortedBytes {
  static bool packed(const char* word, std::size_t length, std::uint64_t& key) {
    return sorted<sort_lanes_vector>(word, length, key);
  }
  static std::string full(std::string_view word) { return full_sorted(word); }
};

struct DigitCounts {
  static bool packed(const char* word, std::size_t length, std::uint64_t& key) {
    return digits(word, length, key);
  }
  static std::string full(std::string_view word) { return full_digits(word); }
};

// Packed key -> count of words, open addressing with linear probing; a
// count of 0 marks a free entry. Grows at 3/4 load. Entries are 12 bytes
// (the key as two halves), which keeps the table and its regrowth small.
class Counts {
 public:
  std::uint32_t& at(std::uint64_t key) {
    if (4 * (used_ + 1) > 3 * entries_.size()) grow();
    Entry& e = entries_[probe(key)];
    if (e.count == 0) {
      e = Entry::of(key);
      ++used_;
    }
    return e.count;
  }
  std::uint32_t find(std::uint64_t key) const { return entries_[probe(key)].count; }
  void prefetch(std::uint64_t key) const { __builtin_prefetch(&entries_[home(key)]); }

 private:
  struct Entry {
    std::uint32_t lo;
    std::uint32_t hi;
    std::uint32_t count;
    static Entry of(std::uint64_t key) {
      return Entry{static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(key >> 32), 0};
    }
    std::uint64_t key() const { return std::uint64_t{hi} << 32 | lo; }
  };
  std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> shift_);
  }
  std::size_t probe(std::uint64_t key) const {
    std::size_t i = home(key);
    while (entries_[i].count != 0 && entries_[i].key() != key) i = (i + 1) & (entries_.size() - 1);
    return i;
  }
  void grow() {
    BigVector<Entry> old(2 * entries_.size(), Entry{0, 0, 0});
    std::swap(old, entries_);
    --shift_;
    for (const Entry& e : old) {
      if (e.count != 0) entries_[probe(e.key())] = e;
    }
  }

  BigVector<Entry> entries_ = BigVector<Entry>(16, Entry{0, 0, 0});
  int shift_ = 60;  // 64 - log2(entries_.size())
  std::size_t used_ = 0;
};

// The words of a list in blocks, each word its length (one byte, or 255
// and eight bytes) then its bytes; each word readable for 8 bytes from
// its start.
class Parole {
 public:
  Parole() = default;
  Parole(const Parole&) = delete;
  Parole& operator=(const Parole&) = delete;
  ~Parole() {
    for (const Block& b : blocks_) big_free(b.bytes, b.size + kPad);
  }

  // Keeps the word (readable Input::kSlack bytes past its end) and
  // returns where its copy is.
  const char* add(std::string_view word) {
    const bool long_word = word.size() >= kLong;
    const std::size_t need = 1 + (long_word ? sizeof(std::size_t) : 0) + word.size();
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < need) new_block(need);
    Block& block = blocks_.back();
    char* to = block.bytes + block.used;
    if (long_word) {
      *to++ = static_cast<char>(kLong);
      const std::size_t length = word.size();
      std::memcpy(to, &length, sizeof length);
      to += sizeof length;
    } else {
      *to++ = static_cast<char>(word.size());
    }
    if (word.size() <= kPad) {
      std::memcpy(to, word.data(), kPad);  // within both slacks
    } else {
      std::memcpy(to, word.data(), word.size());
    }
    block.used += need;
    ++count_;
    return to;
  }
  std::size_t size() const { return count_; }

  // Calls f(data, length) for every word, in order.
  template <typename F>
  void each(F f) const {
    for (const Block& block : blocks_) {
      const char* p = block.bytes;
      const char* end = p + block.used;
      while (p != end) {
        std::size_t length = static_cast<unsigned char>(*p++);
        if (length == kLong) {
          std::memcpy(&length, p, sizeof length);
          p += sizeof length;
        }
        f(p, length);
        p += length;
      }
    }
  }

 private:
  static constexpr std::size_t kPad = Input::kSlack;  // bytes a block holds past its size
  static constexpr std::size_t kLong = 255;           // the length follows in 8 bytes
  static constexpr std::size_t kMaxBlock = std::size_t{1} << 21;
  struct Block {
    char* bytes;
    std::size_t used;
    std::size_t size;  // for words; kPad more are allocated
  };
  // Blocks from 4 KiB, doubling up to 2 MiB (as big_alloc rounds them,
  // so the larger ones are large pages where the host has them); a word
  // that does not fit what is left starts a new block, of its own size
  // when larger.
  void new_block(std::size_t need) {
    const std::size_t grown =
        blocks_.empty() ? 4096 : std::min(kMaxBlock, 2 * (blocks_.back().size + kPad));
    const std::size_t bytes_size = big_size(std::max(grown, need + kPad));
    char* bytes = static_cast<char*>(big_alloc(bytes_size));
    if (bytes == nullptr) throw std::bad_alloc();
    blocks_.push_back(Block{bytes, 0, bytes_size - kPad});
  }

  std::vector<Block> blocks_;
  std::size_t count_ = 0;
};

// Both passes for one kind of key. The table probes of both are asked
// for kAhead words before they are made.
template <typename Key>
class Decoder {
 public:
  // The first pass: keeps the word (readable Input::kSlack bytes past its
  // end) and counts its class.
  void add(std::string_view word) {
    const std::size_t index = words_.size();
    const char* kept = words_.add(word);
    if (index % 64 == 0) past_.push_back(0);
    std::uint64_t k = 0;
    if (Key::packed(kept, word.size(), k)) {
      packed_.prefetch(k);
      Pending& slot = pending_[ahead_ % kAhead];
      if (ahead_ >= kAhead) count(slot);
      slot = Pending{k, index, word.size()};
      ++ahead_;
    } else {
      note(index, word.size(), ++full_[Key::full(word)]);
    }
  }

  // The second pass: the message.
  BigVector<char> message(std::int64_t missing) {
    for (std::size_t i = ahead_ >= kAhead ? ahead_ - kAhead : 0; i < ahead_; ++i) {
      count(pending_[i % kAhead]);
    }
    ahead_ = 0;
    // The empty word's class is packed (key 0) with both keys.
    if (missing > 0 && packed_.find(0) != 0) packed_.at(0) += static_cast<std::uint32_t>(missing);

    BigVector<char> stringaout;
    stringaout.reserve(words_.size());
    const auto pick = [&](const Ahead& w) {
      const std::uint32_t c =
          w.packed ? packed_.find(w.key) : full_.find(Key::full({w.word, w.length}))->second;
      if (c - 1 < w.length) stringaout.push_back(w.word[c - 1]);
    };
    std::array<Ahead, kAhead> ring{};
    std::size_t seen = 0;
    std::size_t index = 0;
    words_.each([&](const char* word, std::size_t length) {
      const bool past = (past_[index / 64] >> (index % 64) & 1) != 0;
      ++index;
      if (past) return;
      Ahead& slot = ring[seen % kAhead];
      if (seen >= kAhead) pick(slot);
      slot = Ahead{word, length, false, 0};
      slot.packed = Key::packed(word, length, slot.key);
      if (slot.packed) packed_.prefetch(slot.key);
      ++seen;
    });
    for (std::size_t i = seen >= kAhead ? seen - kAhead : 0; i < seen; ++i) pick(ring[i % kAhead]);
    return stringaout;
  }

 private:
  static constexpr std::size_t kAhead = 16;
  struct Pending {
    std::uint64_t key;
    std::size_t index;
    std::size_t length;
  };
  struct Ahead {
    const char* word;
    std::size_t length;
    bool packed;
    std::uint64_t key;
  };

  void count(const Pending& p) { note(p.index, p.length, ++packed_.at(p.key)); }
  // Counts only grow: a word whose class already counts more words than
  // the word has bytes appends nothing, and the second pass skips it.
  void note(std::size_t index, std::size_t length, std::uint32_t so_far) {
    if (so_far > length) past_[index / 64] |= std::uint64_t{1} << (index % 64);
  }

  Parole words_;
  Counts packed_;
  std::unordered_map<std::string, std::uint32_t> full_;
  std::array<Pending, kAhead> pending_{};
  std::size_t ahead_ = 0;
  BigVector<std::uint64_t> past_;  // a bit a word: its count is past its end
};

template <typename Key>
std::string decode_list(const std::vector<std::string>& sequenza, std::int64_t missing) {
  Decoder<Key> decoder;
  std::string padded;
  for (const std::string& word : sequenza) {
    padded = word;
    padded.resize(word.size() + Input::kSlack);
    decoder.add({padded.data(), word.size()});
  }
  const BigVector<char> message = decoder.message(missing);
  return std::string(message.begin(), message.end());
}

template <typename Key>
BigVector<char> decode_file(Input& in) {
  std::int32_t N = 0;
  in.read(N);
  Decoder<Key> decoder;
  std::int64_t read = 0;
  std::string_view word;
  while (read < N && in.read_word(word)) {
    decoder.add(word);
    ++read;
  }
  return decoder.message(N > 0 ? std::int64_t{N} - read : 0);
}

}  // namespace

bool packed_sorted_vector(const char* word, std::size_t length, std::uint64_t& key) {
  return sorted<sort_lanes_vector>(word, length, key);
}
bool packed_sorted_portable(const char* word, std::size_t length, std::uint64_t& key) {
  return sorted<sort_lanes_portable>(word, length, key);
}
bool packed_digits(const char* word, std::size_t length, std::uint64_t& key) {
  return digits(word, length, key);
}

std::string decode(const std::vector<std::string>& sequenza, std::int64_t missing,
                   const AnagramKey& key) {
  return key.kind == AnagramKey::Kind::sorted ? decode_list<SortedBytes>(sequenza, missing)
                                              : decode_list<DigitCounts>(sequenza, missing);
}

int run_decoder(const AnagramKey& key, std::string_view suffix, const char* pause_command) {
  Input in("input.txt");
  Output out = Output::result_file(in);
  if (out.is_input_file()) {
    pausa(pause_command);
    return exit_status();
  }

  const BigVector<char> stringaout = key.kind == AnagramKey::Kind::sorted
                                         ? decode_file<SortedBytes>(in)
                                         : decode_file<DigitCounts>(in);
  Output console = Output::console();
  const std::string_view message(stringaout.data(), stringaout.size());
  console.put(message);
  console.put(suffix);
  console.flush();
  out.put(message);

  in.close();
  out.close();
  pausa(pause_command);
  return exit_status();
}
