#include "runframe/cpu.hpp"

namespace cpu {

bool has_avx2() {
#ifdef __x86_64__
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

bool has_avx() {
#ifdef __x86_64__
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
#else
  return false;
#endif
}

bool has_sse41() {
#ifdef __x86_64__
  static const bool sse41 = __builtin_cpu_supports("sse4.1");
  return sse41;
#else
  return false;
#endif
}

bool splits_wide_vectors() {
#ifdef __x86_64__
  static const bool split = __builtin_cpu_is("znver1") || __builtin_cpu_is("bdver1") ||
                            __builtin_cpu_is("bdver2") || __builtin_cpu_is("bdver3") ||
                            __builtin_cpu_is("bdver4") || __builtin_cpu_is("btver2");
  return split;
#else
  return false;
#endif
}

}  // namespace cpu
