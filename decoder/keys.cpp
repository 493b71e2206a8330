// The key kernels' tables of paths (runframe/paths.hpp), each taken
// once, and the keys made from them (decoder/keys.hpp): the sort of a
// wide key's halves and their merge, the wide32 key's sort (two wide
// sorts around a portable split: a byte lane's min and max by masks,
// about 40 instructions a key) and its packing. The paths themselves are
// in decoder/keys_portable.cpp, keys_x86.cpp and keys_neon.cpp.
// Checked by tests/decoder_test.cpp (every row of every table; the wide32
// key's sort against its definition at every length and every count of
// two byte values in either half, its packing on every multiset of 32
// bytes over six values) and fuzz/decoder_fuzz.cpp.
#include "decoder/keys.hpp"

#include "decoder/key_kernels.hpp"

namespace {

using namespace key_kernels;

constexpr VectorPath<SortBatch> kSortPaths[] = {
#if defined(__x86_64__)
    {"avx2_u64x4", cpu::Level::avx2, sort_batch_avx2},
    {"sse2_u64x2", cpu::Level::sse2, sort_batch_sse2},
#elif defined(__aarch64__) && !defined(__AARCH64EB__)
    {"neon_u64x2", cpu::Level::neon, sort_batch_neon},
#endif
    {"portable", cpu::Level::portable, sort_portable},
};

constexpr VectorPath<MergeHalves> kMergePaths[] = {
#if defined(__x86_64__)
    {"avx2_u8x32", cpu::Level::avx2, merge_avx2},
    {"sse2_u8x16", cpu::Level::sse2, merge_sse2},
#elif defined(__aarch64__) && !defined(__AARCH64EB__)
    {"neon_u8x16", cpu::Level::neon, merge_neon},
#endif
    {"portable", cpu::Level::portable, merge_portable},
};

constexpr VectorPath<PackWide> kPackPaths[] = {
#if defined(__x86_64__)
    {"avx2_u32x8", cpu::Level::avx2, pack_avx2},
    {"sse2_u32x4", cpu::Level::sse2, pack_sse2},
#elif defined(__aarch64__) && !defined(__AARCH64EB__)
    {"neon_u32x4", cpu::Level::neon, pack_neon},
#endif
    {"portable", cpu::Level::portable, pack_portable},
};

}  // namespace

std::span<const VectorPath<SortBatch>> sort_paths() {
  return kSortPaths;
}

std::span<const VectorPath<MergeHalves>> merge_paths() {
  return kMergePaths;
}

const VectorPath<MergeHalves>& merge_path() {
  return chosen_path<kMergePaths>();
}

void sort_wide(std::uint64_t* halves, std::size_t n) {
  static const MergeHalves merge = merge_path().fn;
  sort_lanes(halves, 2 * n);
  merge(halves, n);
}

std::span<const VectorPath<PackWide>> pack_paths() {
  return kPackPaths;
}

const VectorPath<PackWide>& pack_path() {
  return chosen_path<kPackPaths>();
}

void pack_wide(std::uint64_t* halves, std::size_t n) {
  static const PackWide pack = pack_path().fn;
  pack(halves, n);
}

void sort_wide32(std::uint64_t* quads, std::size_t n) {
  sort_wide(quads, 2 * n);
  for (std::size_t i = 0; i < n; ++i) keys_detail::split_halves(quads + 4 * i);
  sort_wide(quads, 2 * n);
}

// The larger half's bit of byte i (at i plus its high nibble) is bit 16 +
// i of the 32 bytes' set: above every bit of the smaller half, whose high
// nibbles are at most the larger's.
void pack_wide32(std::uint64_t* quads, std::size_t n) {
  pack_wide(quads, 2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t* q = quads + 4 * i;
    const std::uint64_t bits = q[1] | q[3] << 16;
    q[1] = q[2];
    q[2] = bits;
    q[3] = 0;
  }
}

const VectorPath<SortBatch>& sort_path() {
  return chosen_path<kSortPaths>();
}

// The sort's path, the merge's, then the packing's.
const Kernel kKeySort = {"key sort", [] {
                           static const std::string taken = std::string(sort_path().name) + ", " +
                                                            std::string(merge_path().name) + ", " +
                                                            std::string(pack_path().name);
                           return std::string_view(taken);
                         }};

void sort_lanes(std::uint64_t* values, std::size_t n) {
  static const SortBatch chosen = sort_path().fn;
  chosen(values, n);
}
