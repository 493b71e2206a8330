#!/usr/bin/env bash
# Each decoder at its limits, 100 words of 80 characters (all anagrams of
# each other, and all distinct), whole-process time side by side with
# /bin/true in one run, as a ratio.
# Usage: bench/decoders.sh [folder of the programs] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
source "$here/lib.sh"
bin="$(cd "${1:-$here/../build/release/bin}" && pwd)"
runs="${2:-300}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

make_words() { # anagrams|distinct -> input.txt
  awk -v kind="$1" 'BEGIN {
    srand(3); base = "";
    for (i = 0; i < 80; i++) base = base sprintf("%c", 97 + int(rand() * 26));
    print 100;
    for (w = 0; w < 100; w++) {
      word = base;
      if (kind == "anagrams") {  # rotate: same letters, another order
        k = w % 80; word = substr(base, k + 1) substr(base, 1, k);
      } else {
        word = sprintf("%03d", w) substr(base, 4);
      }
      print word;
    }
  }' > input.txt
}


printf '%-10s %-9s %10s %12s %7s\n' program words "us/run" "true us/run" ratio
for kind in anagrams distinct; do
  make_words "$kind"
  for name in velmora velmora2 velmora3; do
    read -r t_true t_prog < <(time_pair "$bin/$name")
    awk -v n="$name" -v k="$kind" -v p="$t_prog" -v t="$t_true" -v r="$runs" \
      'BEGIN { printf "%-10s %-9s %10.0f %12.0f %7.2f\n", n, k, p / r, t / r, p / t }'
  done
done
