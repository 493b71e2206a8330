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

# Runs the command given once and prints its wall-clock seconds.
seconds() {
  local start end
  start=${EPOCHREALTIME/./}
  "$@"
  end=${EPOCHREALTIME/./}
  awk -v d=$((end - start)) 'BEGIN { printf "%.3f", d / 1e6 }'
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
# and the vector extensions the programs choose on it.
processor() {
  local vendor family model name flags used
  vendor=$(awk -F': ' '/^vendor_id/ { print $2; exit }' /proc/cpuinfo)
  family=$(awk -F': ' '/^cpu family/ { print $2; exit }' /proc/cpuinfo)
  model=$(awk -F': ' '/^model\t/ { print $2; exit }' /proc/cpuinfo)
  name=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  flags=$(awk -F': ' '/^(flags|Features)/ { print $2; exit }' /proc/cpuinfo)
  case $(uname -m) in
    x86_64)
      local avx512=no avx2=no
      [[ " $flags " == *" avx512f "* && " $flags " == *" avx512bw "* && " $flags " == *" avx512vl "* ]] &&
        avx512=yes
      [[ " $flags " == *" avx2 "* ]] && avx2=yes
      if [[ $avx512 == yes ]]; then
        used="AVX-512 BW (reader), AVX-512 32-lane 16-bit chunks, 16-lane for maps over 10922 columns (sweep)"
      elif [[ $avx2 == yes ]]; then
        used="AVX2 (reader), AVX2 16-lane 16-bit chunks, 8-lane for maps over 10922 columns (sweep)"
      else
        used="SSE2 (reader), SSE4.1 or portable (sweep)"
      fi
      if [[ $avx512 == yes && " $flags " == *" avx512vbmi "* ]]; then
        used="$used, AVX-512 VBMI (cipher)"
      elif [[ $avx2 == yes ]]; then
        used="$used, AVX2 (cipher)"
      fi
      if [[ $avx2 == yes ]]; then
        used="$used, AVX2 (decoders' sorted keys)"
      else
        used="$used, SSE2 (decoders' sorted keys)"
      fi
      ;;
    aarch64) used="NEON (cipher, sweep)" ;;
    *) used="none (portable passes)" ;;
  esac
  echo "processor: ${vendor:-unknown vendor} family ${family:-?} model ${model:-?} (${name:-$(uname -m)}); vector paths: $used"
}
