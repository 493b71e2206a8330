// Which vector extensions this processor has: the one place the programs
// ask. x86-64 processors differ (asked at run time, once); SSE2 is part
// of every x86-64 and NEON of every aarch64, so neither is asked. On
// every other architecture the answer is no.
#pragma once

namespace cpu {
bool has_avx2();
// AVX-512 with byte and word operations on every register width (F, BW,
// VL; asked only with AVX2), and that with byte permutes (VBMI).
bool has_avx512();
bool has_avx512_vbmi();
bool has_avx();
bool has_sse41();
}  // namespace cpu
