// The processor's vector levels: the one place the programs ask what the
// processor has, and the cap PUZZLESUITE_CPU sets on it.
//
// x86-64 levels, each holding the ones before: portable (no vector code),
// sse2 (part of every x86-64), sse4.1, avx2 (with AVX and SSE4.1), avx512
// (F, BW and VL, with AVX2). aarch64: portable, neon (part of every
// aarch64). Other processors: portable alone. The host's level is asked
// once (x86-64: at run time, cpuid); PUZZLESUITE_CPU, when set and not
// empty, caps it: a level above the host's gives the host's, a name that
// is not a level of this architecture is refused by the run
// (runframe/run.hpp) before any file is opened.
// Checked by tests/about_test.cpp (every level's --version, the refusal)
// and by the end-to-end suites run once a level (tests/CMakeLists.txt).
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace cpu {

#if defined(__x86_64__)
enum class Level { portable, sse2, sse41, avx2, avx512 };
#elif defined(__aarch64__)
enum class Level { portable, neon };
#else
enum class Level { portable };
#endif

// This architecture's levels, lowest first, as PUZZLESUITE_CPU names them.
std::span<const std::string_view> level_names();
std::string_view name_of(Level level);
std::optional<Level> level_named(std::string_view name);

// The highest level the processor has.
Level host_level();
// The level the programs use: the host's, capped by PUZZLESUITE_CPU
// (asked once). An unknown name leaves it uncapped; the run refuses it.
Level level();
// PUZZLESUITE_CPU when it is set, not empty and no level: the run's
// refusal names it.
std::optional<std::string_view> unknown_level();
inline bool allows(Level needed) {
  return level() >= needed;
}

// Extensions beyond a level, used only where avx512 is allowed: byte
// permutes across 512-bit registers (AVX-512 VBMI); affine transforms of
// bytes over GF(2), which turn 8 x 8 blocks of bits (GFNI).
bool has_avx512_vbmi();
bool has_avx512_gfni();

}  // namespace cpu
