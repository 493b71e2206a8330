// The chunked rows of the AVX2 and AVX-512 paths (mapsweep/sweep_avx2.cpp,
// mapsweep/sweep_avx512.cpp): the layout and its driver, generic in the
// `Chunks` that each file defines. Internal to mapsweep/.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "mapsweep/rows.hpp"

namespace sweep_rows {

// The widest map the 32-bit chunked rows take (see ChunkedRows): a row of
// just under 2^27 bytes, 1 GiB of values.
constexpr std::size_t kMaxChunkedColumns = (std::size_t{1} << 27) - 1;
// The 16-bit numbers' top (see ChunkedRows), and the widest map they
// take: 3N - 2 < kTop16.
constexpr std::int16_t kTop16 = 32767;
constexpr std::size_t kMaxColumns16 = 10922;

// Bit `lane` of the mask at `mask`.
template <typename Mask>
bool lane_open(const unsigned char* mask, std::size_t lane) {
  Mask bits = 0;
  std::memcpy(&bits, mask, sizeof bits);
  return (bits >> lane & 1) != 0;
}

// The rows from row 2 on with their columns in `kLanes` chunks of `steps`
// columns, one a lane: column c (from 1) is step (c - 1) % steps of lane
// (c - 1) / steps, and a row holds step t's values together, at
// (t + 1) * kLanes, with a step before and one after that repeat the
// neighbouring lanes' edge columns (the border's blocked value at either
// end). A lane then takes the offer from its left from its own previous
// step, so the pass runs kLanes columns at once with no move between
// lanes; the offer carried across into each lane's first column is added
// after the pass, for as long as it improves the cells it reaches: every
// lane at once (Chunks::carry), then one lane after the other where the
// lane before rose to its last column. One row of values is kept: the
// pass reads a step of the row above just before it writes the step
// before it. The row's
// bytes are set out the same way first: its chunks of bytes (each padded
// with blocked cells to a whole number of blocks where the row ends in
// it) turned into steps, a block of steps at a time, as `Chunks`
// (Avx512I16x32, Avx512I32x16, Avx2I16x16 or Avx2I32x8) holds them.
//
// A cell holds Chunks::kTop less its value, so that a blocked cell holds
// 0 and the pass's blend with blocked is a subtraction that zeroes the
// closed lanes; the smallest offer is the greatest number held. A cell
// no path reaches holds a number below 0 (-1 for row 1's, one less a
// step from there). Nor are the values held at most kUnreached:
// min(kUnreached, v) of every value made is what the capped pass makes
// (the cap commutes with a minimum and +1), so it is taken where a row is
// handed back. A reached value is at most 3N - 2 (a path of forward steps
// has N - 1 steps down at most, and as many to the right again as it
// took down-left), so for N up to Chunks::kMaxColumns every number held
// fits, and none but a blocked cell's is 0.
template <class Chunks>
class ChunkedRows {
 public:
  using Held = typename Chunks::Held;
  static constexpr std::size_t kLanes = Chunks::kLanes;

  explicit ChunkedRows(std::size_t n)
      : n_(n),
        steps_((n + kLanes - 1) / kLanes),
        stride_((steps_ + Chunks::kBlock - 1) / Chunks::kBlock * Chunks::kBlock),
        values_((steps_ + 2) * kLanes + 64 / sizeof(Held), kHeldBlocked),
        row_(aligned(values_)),
        chunks_((kLanes + 1) * stride_, '.'),
        cells_(stride_ * Chunks::kStepBytes) {}
  ChunkedRows(const ChunkedRows&) = delete;
  ChunkedRows& operator=(const ChunkedRows&) = delete;

  // Takes row 1, which the row pass made.
  void start(const Row& row) {
    for (std::size_t c = 1; c <= n_; ++c) {
      at(c) = c <= row.width ? held(row.value[c]) : kHeldBlocked;
    }
    width_ = row.width;
    edges();
  }

  // The next row from its bytes `text` (a word).
  void sweep(std::string_view text) {
    const std::size_t width = std::min(n_, text.size());
    // A chunk inside the row is read where the row is (past its steps, up
    // to the padding, it reads the next chunk's bytes or the reader's
    // slack, for steps never taken); the one that the row ends in is
    // copied and padded with blocked cells, and one that starts past it
    // reads the chunk of blocked cells kept after the lanes' own.
    const unsigned char* rows[Chunks::kRows];
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      const std::size_t first = lane * steps_;
      if (first + steps_ <= width && first + stride_ <= text.size() + Input::kSlack) {
        rows[lane] = bytes + first;
        continue;
      }
      if (first >= width) {
        rows[lane] = chunks_.data() + kLanes * stride_;
        continue;
      }
      const std::size_t held = std::min(steps_, width - first);
      unsigned char* chunk = chunks_.data() + lane * stride_;
      std::memcpy(chunk, bytes + first, held);
      // The padding, a block a store (with a call of memset, which
      // every row of the full 10000-column map makes for its last lane,
      // the maps took 5 to 15% longer): the last store may run into the next
      // lane's chunk, which is either copied after this one (the lanes go
      // in order) or not read in this row and copied whole before it is;
      // the last lane's runs into the blocked chunk, with blocked cells.
      for (std::size_t at = held; at < stride_; at += Chunks::kBlock) {
        std::memcpy(chunk + at, kPadding.data(), Chunks::kBlock);
      }
      rows[lane] = chunk;
    }
    for (std::size_t lane = kLanes; lane < Chunks::kRows; ++lane)
      rows[lane] = rows[0];  // not taken
    for (std::size_t t = 0; t < stride_; t += Chunks::kBlock) {
      Chunks::set_out(rows, t, cells_.data());
    }
    Chunks::pass(row_, cells_.data(), steps_);
    // The offer carried in from the lane before, into each lane's first
    // columns: it improves a run of open cells from the first, if any.
    // Every lane at once first, each from the lane before's last step as
    // the pass left it (lane 0 from the border, which improves nothing);
    // then, one lane after the other, each whose lane before rose since,
    // its run having been improved to its end.
    Held* last = row_ + steps_ * kLanes;
    alignas(64) Held offers[kLanes];
    offers[0] = kHeldBlocked;
    std::copy(last, last + kLanes - 1, offers + 1);
    Chunks::carry(row_, cells_.data(), steps_, offers);
    for (std::size_t lane = 1; lane < kLanes; ++lane) {
      if (last[lane - 1] == offers[lane]) continue;  // the offer taken holds
      Held carried = last[lane - 1];
      for (std::size_t t = 0; t < steps_; ++t) {
        Held& cell = row_[(t + 1) * kLanes + lane];
        if (!Chunks::open(cells_.data(), t, lane) || carried - 1 <= cell) break;
        cell = --carried;
      }
    }
    edges();
    width_ = width;
  }

  // The last row swept, as the row pass holds it.
  void finish(Row& row) const {
    row.value.assign(n_ + 2, kBlocked);
    for (std::size_t c = 1; c <= n_; ++c) {
      const Held h = at(c);
      row.value[c] = h == kHeldBlocked ? kBlocked
                     : h < 0           ? kUnreached
                                       : std::min(kUnreached, Chunks::kTop - h);
    }
    row.width = width_;
  }

 private:
  static constexpr Held kHeldBlocked = 0;
  static constexpr std::array<unsigned char, Chunks::kBlock> kPadding = [] {
    std::array<unsigned char, Chunks::kBlock> dots{};
    dots.fill('.');
    return dots;
  }();
  static Held held(std::int32_t value) {
    if (value == kBlocked) return kHeldBlocked;
    return value >= kUnreached ? Held{-1} : static_cast<Held>(Chunks::kTop - value);
  }

  // The row's steps start on a 64-byte line, so that no load or store of
  // a step's values is split between two lines.
  static Held* aligned(std::vector<Held>& values) {
    const auto misaligned = reinterpret_cast<std::uintptr_t>(values.data()) % 64;
    return values.data() + (misaligned == 0 ? 0 : (64 - misaligned) / sizeof(Held));
  }
  Held& at(std::size_t column) const {
    const std::size_t t = (column - 1) % steps_;
    const std::size_t lane = (column - 1) / steps_;
    return row_[(t + 1) * kLanes + lane];
  }
  // The steps before and after: each lane's neighbours' edge columns.
  void edges() const {
    Held* v = row_;
    const std::size_t after = (steps_ + 1) * kLanes;
    v[0] = kHeldBlocked;
    for (std::size_t lane = 1; lane < kLanes; ++lane) v[lane] = v[steps_ * kLanes + lane - 1];
    for (std::size_t lane = 0; lane + 1 < kLanes; ++lane) v[after + lane] = v[kLanes + lane + 1];
    v[after + kLanes - 1] = kHeldBlocked;
  }

  std::size_t n_;
  std::size_t steps_;   // columns a lane
  std::size_t stride_;  // a chunk's bytes, padded
  std::size_t width_ = 0;
  std::vector<Held> values_;           // a line more than the steps
  Held* row_;                          // the steps, in values_
  std::vector<unsigned char> chunks_;  // lane by lane, then one all blocked
  std::vector<unsigned char> cells_;   // step by step, as Chunks holds them
};

// The rows from row i (2) on through the chunked rows, if N is at most
// Chunks::kMaxColumns and the input holds at least N bytes (row 1 is
// full, or the file is that large), so that the rows' N values follow
// what the input holds, not what its count says: a short row, row 1
// too, is padded with blocked cells. `prev` is then the last row swept,
// and i the first row that could not be read (or N + 1). False, and
// nothing read, otherwise.
template <class Chunks>
bool sweep_chunked(Input& in, std::int64_t& i, std::int64_t N, Row& prev, Row&) {
  const auto n = static_cast<std::size_t>(N);
  if (n > Chunks::kMaxColumns || (prev.width != n && in.file_size() < N)) return false;
  ChunkedRows<Chunks> rows(n);
  rows.start(prev);
  std::string_view row;
  for (; i <= N && in.read_word(row); ++i) rows.sweep(row);
  rows.finish(prev);
  return true;
}

}  // namespace sweep_rows
