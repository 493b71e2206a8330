#include "decoder/decode.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "runframe/memory.hpp"
#include "runframe/output.hpp"
#include "runframe/pause.hpp"

namespace {

// Sorts 8 bytes in descending order with a 19-exchange network, in
// registers and without branches (the words' bytes are random to the
// branch predictor).
void sort8_descending(std::array<unsigned, 8>& b) {
  auto [b0, b1, b2, b3, b4, b5, b6, b7] = b;
  // Exchanges x and y when x < y, by a mask rather than a branch.
  const auto ce = [](unsigned& x, unsigned& y) {
    const unsigned swap = (x ^ y) & (0u - static_cast<unsigned>(x < y));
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
}

bool packed_sorted(const char* word, std::size_t length, std::uint64_t& key) {
  if (length > 8) return false;
  // Padding with 0 sorts to the end; a NUL byte of the word would be lost
  // in it, so such a class has no packed key.
  std::array<unsigned, 8> b{};
  bool nul = false;
  for (std::size_t i = 0; i < length; ++i) {
    b[i] = static_cast<unsigned char>(word[i]);
    nul |= b[i] == 0;
  }
  if (nul) return false;
  sort8_descending(b);
  std::uint64_t k = 0;
  for (std::size_t i = 0; i < 8; ++i) k |= std::uint64_t{b[i]} << (56 - 8 * i);
  key = k;
  return true;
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

bool packed_digits(const char* word, std::size_t length, std::uint64_t& key) {
  std::uint64_t k = 0;
  if (length < 64) {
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

std::string full_digits(std::string_view word) {
  std::array<std::uint64_t, 10> counts{};
  for (const char c : word) {
    if (c >= '0' && c <= '9') ++counts[static_cast<std::size_t>(c - '0')];
  }
  std::string key(sizeof counts, '\0');
  std::memcpy(key.data(), counts.data(), sizeof counts);
  return key;
}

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

// Runs f(word, length, packed?, key) over the words, computing each
// packed key a few words ahead and asking for its table entry meanwhile.
template <typename F>
void each_keyed(const Parole& sequenza, const AnagramKey& key, const Counts& counts, F f) {
  struct Ahead {
    const char* word;
    std::size_t length;
    bool packed;
    std::uint64_t key;
  };
  constexpr std::size_t kAhead = 8;
  std::array<Ahead, kAhead> ring{};
  std::size_t seen = 0;
  sequenza.each([&](const char* word, std::size_t length) {
    Ahead& slot = ring[seen % kAhead];
    if (seen >= kAhead) f(slot.word, slot.length, slot.packed, slot.key);
    std::uint64_t k = 0;
    const bool is_packed = key.packed(word, length, k);
    slot = Ahead{word, length, is_packed, k};
    if (slot.packed) counts.prefetch(slot.key);
    ++seen;
  });
  for (std::size_t i = seen >= kAhead ? seen - kAhead : 0; i < seen; ++i) {
    const Ahead& slot = ring[i % kAhead];
    f(slot.word, slot.length, slot.packed, slot.key);
  }
}

constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

const AnagramKey sorted_key{packed_sorted, full_sorted};
const AnagramKey digit_key{packed_digits, full_digits};

void Parole::note_length(std::size_t length) {
  do {
    const auto low = static_cast<std::uint8_t>(length & 0x7f);
    length >>= 7;
    lengths_.push_back(length == 0 ? low : static_cast<std::uint8_t>(low | 0x80));
  } while (length != 0);
  ++count_;
}

bool Parole::read(Input& in) {
  std::string_view word;
  if (!in.read_word(word)) return false;
  add(word);
  return true;
}

void Parole::add(std::string_view word) {
  // Words go one after another into blocks, from 4 KiB doubling up to
  // 1 MiB; a word that does not fit what is left starts a new block (of
  // its own size when larger).
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < word.size()) {
    const std::size_t grown = blocks_.empty() ? 4096 : std::min(kBlock, 2 * blocks_.back().size);
    const std::size_t size = std::max(grown, word.size());
    blocks_.push_back(Block{std::unique_ptr<char[]>(new char[size]), 0, size});
  }
  Block& block = blocks_.back();
  if (!word.empty()) std::memcpy(block.bytes.get() + block.used, word.data(), word.size());
  block.used += word.size();
  note_length(word.size());
}

std::string decode(const Parole& sequenza, std::int64_t missing, const AnagramKey& key) {
  // First pass: how many words each class has.
  Counts packed;
  std::unordered_map<std::string, std::uint32_t> full;
  each_keyed(sequenza, key, packed,
             [&](const char* word, std::size_t length, bool is_packed, std::uint64_t k) {
               if (is_packed) {
                 ++packed.at(k);
               } else {
                 ++full[key.full({word, length})];
               }
             });
  // The empty word's class is packed (key 0) in both builds.
  if (missing > 0 && packed.find(0) != 0) packed.at(0) += static_cast<std::uint32_t>(missing);

  // Second pass: the byte each word's count points at. The keys are made
  // again rather than kept: a word's key takes more room than the word.
  std::string stringaout;
  each_keyed(sequenza, key, packed,
             [&](const char* word, std::size_t length, bool is_packed, std::uint64_t k) {
               const std::uint32_t count =
                   is_packed ? packed.find(k) : full.find(key.full({word, length}))->second;
               if (count - 1 < length) stringaout += word[count - 1];
             });
  return stringaout;
}

std::string decode(const std::vector<std::string>& sequenza, std::int64_t missing,
                   const AnagramKey& key) {
  Parole parole;
  for (const std::string& word : sequenza) parole.add(word);
  return decode(parole, missing, key);
}

int run_decoder(const AnagramKey& key, std::string_view suffix, const char* pause_command) {
  Input in("input.txt");
  Output out = Output::result_file();

  std::int32_t N = 0;
  in.read(N);
  Parole sequenza;
  for (std::int32_t i = 0; i < N && sequenza.read(in); ++i) {
  }
  const std::int64_t missing =
      N > 0 ? std::int64_t{N} - static_cast<std::int64_t>(sequenza.size()) : 0;

  const std::string stringaout = decode(sequenza, missing, key);
  Output console = Output::console();
  console.put(stringaout);
  console.put(suffix);
  console.flush();
  out.put(stringaout);

  in.close();
  out.close();
  pausa(pause_command);
  return 0;
}
