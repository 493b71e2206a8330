#!/usr/bin/env bash
# Start-up cost: whole-process time of each program on its tiny example,
# side by side with /bin/true in one run, as a ratio.
# Usage: bench/startup.sh [folder of the programs] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:-$here/../build/release/bin}" && pwd)"
runs="${2:-1000}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Nanoseconds for `runs` starts of the command given, in $scratch.
# Alternates /bin/true and the command given, `runs` times each, and
# prints the total microseconds of each: "true_us prog_us".
time_pair() {
  local t0 t1 t2 sum_true=0 sum_prog=0
  for ((i = 0; i < runs; i++)); do
    t0=${EPOCHREALTIME/./}
    /bin/true </dev/null >/dev/null
    t1=${EPOCHREALTIME/./}
    "$@" </dev/null >/dev/null
    t2=${EPOCHREALTIME/./}
    sum_true=$((sum_true + t1 - t0))
    sum_prog=$((sum_prog + t2 - t1))
  done
  echo "$sum_true $sum_prog"
}

printf '%-10s %12s %12s %7s\n' program "us/run" "true us/run" ratio
for example in "$here"/../examples/*/; do
  name="$(basename "$example")"
  [[ -x "$bin/$name" ]] || continue
  rm -f "$scratch"/*
  cp "$example"* "$scratch"/
  cd "$scratch"
  read -r t_true t_prog < <(time_pair "$bin/$name")
  awk -v n="$name" -v p="$t_prog" -v t="$t_true" -v r="$runs" \
    'BEGIN { printf "%-10s %12.0f %12.0f %7.2f\n", n, p / r, t / r, p / t }'
done
