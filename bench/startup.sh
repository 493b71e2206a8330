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
time_runs() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" </dev/null >/dev/null; done
  end=$(date +%s%N)
  echo $((end - start))
}

printf '%-10s %12s %12s %7s\n' program "us/run" "true us/run" ratio
for example in "$here"/../examples/*/; do
  name="$(basename "$example")"
  [[ -x "$bin/$name" ]] || continue
  rm -f "$scratch"/*
  cp "$example"* "$scratch"/
  cd "$scratch"
  # Interleave to share the machine's state fairly.
  t_true=$(time_runs /bin/true)
  t_prog=$(time_runs "$bin/$name")
  t_true=$((t_true + $(time_runs /bin/true)))
  t_prog=$((t_prog + $(time_runs "$bin/$name")))
  awk -v n="$name" -v p="$t_prog" -v t="$t_true" -v r="$runs" \
    'BEGIN { printf "%-10s %12.0f %12.0f %7.2f\n", n, p / (2 * r) / 1000, t / (2 * r) / 1000, p / t }'
done
