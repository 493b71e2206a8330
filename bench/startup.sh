#!/usr/bin/env bash
# Start-up cost: whole-process time of each program on its tiny example,
# side by side with /bin/true in one run, as a ratio; then the counts that
# do not depend on the machine's load: user instructions (valgrind's
# callgrind) and page faults (perf stat), each against /bin/true's.
# Usage: bench/startup.sh [folder of the programs] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=bench/lib.sh
source "$here/lib.sh"
bin="$(cd "${1:-$here/../build/release/bin}" && pwd)"
runs="${2:-1000}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
processor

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

# instructions PROGRAM: the user instructions callgrind counts for one run.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" </dev/null 2>&1 >/dev/null |
    awk '/Collected/ { print $NF }'
}
# page_faults PROGRAM: the page faults of one run, mean of 20.
page_faults() {
  perf stat -x, -e page-faults -r 20 "$1" </dev/null 2>&1 >/dev/null | awk -F, '{ print $1 }'
}
if command -v valgrind >/dev/null && command -v perf >/dev/null; then
  echo
  printf '%-10s %12s %7s %12s %7s\n' program instructions ratio "page faults" ratio
  cd "$scratch"
  i_true=$(instructions /bin/true)
  f_true=$(page_faults /bin/true)
  printf '%-10s %12s %7s %12s %7s\n' /bin/true "$i_true" 1.00 "$f_true" 1.00
  for example in "$here"/../examples/*/; do
    name="$(basename "$example")"
    [[ -x "$bin/$name" ]] || continue
    rm -f "$scratch"/*
    cp "$example"* "$scratch"/
    i=$(instructions "$bin/$name")
    f=$(page_faults "$bin/$name")
    awk -v n="$name" -v i="$i" -v it="$i_true" -v f="$f" -v ft="$f_true" \
      'BEGIN { printf "%-10s %12d %7.2f %12d %7.2f\n", n, i, i / it, f, f / ft }'
  done
fi
