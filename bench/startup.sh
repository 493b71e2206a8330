#!/usr/bin/env bash
# Start-up cost: whole-process time of each program on its tiny example,
# side by side with /bin/true in one run, as a ratio.
# Usage: bench/startup.sh [folder of the programs] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
source "$here/lib.sh"
bin="$(cd "${1:-$here/../build/release/bin}" && pwd)"
runs="${2:-1000}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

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
