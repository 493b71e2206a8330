/*
 * Works out once per process which vector level the processor offers and which one the programs
 * may use, and keeps both in one static record. The query functions return fields of that record,
 * so they agree for the whole run. Names and levels convert by position in kNames.
 */
#include "runframe/cpu.hpp"

#include <array>
#include <cstdlib>

namespace cpu {

namespace {
#if defined(__x86_64__)
// Entry order must match the Level enumerators: name_of indexes by level, and level_named casts
// the index back.
constexpr std::array<std::string_view, 5> kNames = {"portable", "sse2", "sse4.1", "avx2", "avx512"};
#elif defined(__aarch64__)
constexpr std::array<std::string_view, 2> kNames = {"portable", "neon"};
#else
constexpr std::array<std::string_view, 1> kNames = {"portable"};
#endif

struct Asked {
  Level host = Level::portable;
  Level used = Level::portable;
  bool vbmi = false;
  bool gfni = false;
  std::optional<std::string_view> unknown;
};

// Asked once, the first time any is wanted.
const Asked& asked() {
  static const Asked once = [] {
    Asked a;
#if defined(__x86_64__)
    a.host = Level::sse2;
    if (__builtin_cpu_supports("sse4.1")) a.host = Level::sse41;
    // Each step requires the one before, so a gap stops the climb: AVX2 without SSE4.1 stays at
    // sse2.
    if (a.host == Level::sse41 && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2")) {
      a.host = Level::avx2;
    }
    if (a.host == Level::avx2 && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")) {
      a.host = Level::avx512;
    }
    a.vbmi = a.host == Level::avx512 && __builtin_cpu_supports("avx512vbmi");
    a.gfni = a.host == Level::avx512 && __builtin_cpu_supports("gfni");
#elif defined(__aarch64__)
    a.host = Level::neon;
#endif
    a.used = a.host;
    const char* cap = std::getenv("PUZZLESUITE_CPU");
    if (cap != nullptr && *cap != '\0') {
      if (const std::optional<Level> named = level_named(cap)) {
        // The cap only lowers: on an avx2 host, "sse4.1" gives sse41 and "avx512" changes nothing.
        if (*named < a.used) a.used = *named;
      } else {
        // This view points into the environment's own string; no copy is made.
        a.unknown = cap;
      }
    }
#if defined(__x86_64__)
    // Cleared after the cap, so an avx512 host capped to avx2 reports neither extension.
    a.vbmi = a.vbmi && a.used == Level::avx512;
    a.gfni = a.gfni && a.used == Level::avx512;
#endif
    return a;
  }();
  return once;
}
}  // namespace

std::span<const std::string_view> level_names() {
  return kNames;
}

std::string_view name_of(Level level) {
  return kNames[static_cast<std::size_t>(level)];
}

std::optional<Level> level_named(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Level>(i);
  }
  return std::nullopt;
}

Level host_level() {
  return asked().host;
}

Level level() {
  return asked().used;
}

std::optional<std::string_view> unknown_level() {
  return asked().unknown;
}

bool has_avx512_vbmi() {
  return asked().vbmi;
}

bool has_avx512_gfni() {
  return asked().gfni;
}

}  // namespace cpu
