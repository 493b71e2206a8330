// Which vector extensions this processor has: the one place the programs
// ask. x86-64 processors differ (AVX2 is asked at run time, once); SSE2
// is part of every x86-64 and NEON of every aarch64, so neither is asked.
// On every other architecture the answer is no.
#pragma once

namespace cpu {
bool has_avx2();
}  // namespace cpu
