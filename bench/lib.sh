# Shared helpers of the benchmark scripts (sourced, not run).

# Alternates /bin/true and the command given, $runs times each, and prints
# the total microseconds of each: "true_us prog_us".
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

# Runs the command given once and prints its wall-clock seconds, to the
# microsecond (a ratio of runs of 10 ms, such as kelvaris's and wc -l's on
# the 100 MB map, would move by a tenth with each millisecond rounded).
seconds() {
  local start end
  start=${EPOCHREALTIME/./}
  "$@"
  end=${EPOCHREALTIME/./}
  awk -v d=$((end - start)) 'BEGIN { printf "%.6f", d / 1e6 }'
}

# The smaller of two numbers.
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a) ? b : a }'; }

# Peak resident memory of the command given, in KiB (its own output is
# dropped).
peak_kib() {
  local report
  report="$(mktemp)"
  /usr/bin/time -f %M -o "$report" "$@" </dev/null >/dev/null 2>&1 || true
  cat "$report"
  rm -f "$report"
}

# The processor the figures are taken on: vendor, family, model and name,
# then the vector level and paths the programs in $bin say they take on
# it (their --version, under this shell's PUZZLESUITE_CPU), one line each
# kernel.
processor() {
  local vendor family model name program line
  vendor=$(awk -F': ' '/^vendor_id/ { print $2; exit }' /proc/cpuinfo)
  family=$(awk -F': ' '/^cpu family/ { print $2; exit }' /proc/cpuinfo)
  model=$(awk -F': ' '/^model\t/ { print $2; exit }' /proc/cpuinfo)
  name=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  echo "processor: ${vendor:-unknown vendor} family ${family:-?} model ${model:-?} (${name:-$(uname -m)})"
  declare -A seen=()
  for program in velmora drostane kelvaris; do
    [[ -x "$bin/$program" ]] || continue
    while IFS= read -r line; do
      [[ $line == *" (puzzlesuite) "* || -n ${seen[$line]:-} ]] && continue
      seen[$line]=1
      echo "  $line"
    done < <("$bin/$program" --version)
  done
}
