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

}  // namespace cpu
