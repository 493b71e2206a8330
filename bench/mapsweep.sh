#!/usr/bin/env bash
# kelvaris against the literal full-table sweep on a 10000 x 10000 map of
# about 70% open cells (whole-process time side by side in one run, as a
# ratio), and kelvaris' peak memory at N = 10000 and N = 30000.
# Usage: bench/mapsweep.sh [build folder]   (default build/release)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
source "$here/lib.sh"
build="$(cd "${1:-$here/../build/release}" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

make_map() { # N -> input.txt
  python3 - "$1" <<'PY'
import random, sys
n = int(sys.argv[1])
rng = random.Random(n)
table = bytes(42 if b < 179 else 46 for b in range(256))  # 70% '*'
with open("input.txt", "wb") as f:
    f.write(b"%d\n" % n)
    for i in range(n):
        row = bytearray(rng.randbytes(n).translate(table))
        if i == n - 1:
            row[-1] = 42  # an open corner
        f.write(bytes(row) + b"\n")
PY
}


make_map 10000
best_k=999 best_l=999
for round in 1 2 3; do
  k=$(seconds "$build/bin/kelvaris"); cp output.txt kelvaris.out
  l=$(seconds "$build/bench/literal_kelvaris")
  best_k=$(smaller "$best_k" "$k")
  best_l=$(smaller "$best_l" "$l")
done
cmp -s output.txt kelvaris.out && same=yes || same=NO
peak10=$(peak_kib "$build/bin/kelvaris")
peak_literal=$(peak_kib "$build/bench/literal_kelvaris")
printf 'kelvaris N=10000: %ss, literal: %ss, speed-up %.1fx, same result: %s (%s)\n' \
  "$best_k" "$best_l" "$(awk -v a="$best_k" -v b="$best_l" 'BEGIN { print b / a }')" "$same" "$(cat output.txt)"
printf 'peak memory N=10000: kelvaris %d KiB, literal %d KiB\n' "$peak10" "$peak_literal"
make_map 30000
printf 'peak memory N=30000: kelvaris %d KiB (%ss)\n' "$(peak_kib "$build/bin/kelvaris")" \
  "$(seconds "$build/bin/kelvaris")"
