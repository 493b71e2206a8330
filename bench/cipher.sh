#!/usr/bin/env bash
# drostane against tr on the same large text file: whole-process time side
# by side in one run, as a ratio, and drostane's peak memory.
# Usage: bench/cipher.sh [folder of the programs] [megabytes]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
source "$here/lib.sh"
bin="$(cd "${1:-$here/../build/release/bin}" && pwd)"
megabytes="${2:-100}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# About two million lines of words, digits and punctuation.
awk -v bytes=$((megabytes * 1000000)) 'BEGIN {
  srand(7); split("Lorem ipsum dolor sit amet, Quick brown FOX; 2026 jumps 42! over: the lazy dog. XYZ wxyz", w, " ");
  print 1; total = 2;
  while (total < bytes) {
    line = ""; n = 3 + int(rand() * 10);
    for (i = 0; i < n; i++) line = line w[1 + int(rand() * length(w))] " " int(rand() * 1000) " ";
    print line; total += length(line) + 1;
  }
}' > input.txt
size=$(stat -c %s input.txt)

set_tr=BCDFGHJKLMNPQRSTVZbcdfghjklmnpqrstvzAEIOUYaeiouy0123456789
to_tr=CDFGHJKLMNPQRSTVZBcdfghjklmnpqrstvzbEIOUYAeiouya1234567890

run_tr() { tr "$set_tr" "$to_tr" <input.txt >tr.out; }

best_d=999 best_t=999
for round in 1 2 3 4 5; do
  t=$(seconds run_tr)
  d=$(seconds "$bin/drostane")
  best_t=$(smaller "$best_t" "$t")
  best_d=$(smaller "$best_d" "$d")
done
peak_kb=$(peak_kib "$bin/drostane")
# Same bytes as tr, but for the integer's own line and the final line feed.
tail -n +2 output.txt | head -c -1 | cmp -s - <(tail -n +2 tr.out) && same=yes || same=NO
printf 'drostane on %d MB: %ss, tr: %ss, ratio %.2f, peak %d KiB, same bytes as tr: %s\n' \
  $((size / 1000000)) "$best_d" "$best_t" "$(awk -v a="$best_d" -v b="$best_t" 'BEGIN { print a / b }')" \
  "$peak_kb" "$same"
