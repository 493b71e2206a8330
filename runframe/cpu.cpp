#include "runframe/cpu.hpp"

namespace cpu {

namespace {
struct Features {
  bool avx2 = false;
  bool avx512 = false;
  bool avx512_vbmi = false;
  bool avx = false;
  bool sse41 = false;
};

// Asked once, the first time any is wanted.
const Features& features() {
  static const Features asked = [] {
    Features f;
#ifdef __x86_64__
    f.avx2 = __builtin_cpu_supports("avx2");
    f.avx512 = f.avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl");
    f.avx512_vbmi = f.avx512 && __builtin_cpu_supports("avx512vbmi");
    f.avx = __builtin_cpu_supports("avx");
    f.sse41 = __builtin_cpu_supports("sse4.1");
#endif
    return f;
  }();
  return asked;
}
}  // namespace

bool has_avx2() {
  return features().avx2;
}

bool has_avx512() {
  return features().avx512;
}

bool has_avx512_vbmi() {
  return features().avx512_vbmi;
}

bool has_avx() {
  return features().avx;
}

bool has_sse41() {
  return features().sse41;
}

}  // namespace cpu
