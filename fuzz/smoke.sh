#!/usr/bin/env bash
# The fuzz smoke of CI: builds every fuzz target (preset `fuzz`, ASan + UBSan) and runs
# them all at once for a short time each, from seed corpora made from the shared data
# next to the checkout (../shared, or VEXA_SHARED_DIR) when it is there and from the
# project's own fixtures otherwise. Fails on any finding; findings are kept in
# build/fuzz/findings.
#   fuzz/smoke.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shared="${VEXA_SHARED_DIR:-$(pwd)/../shared}"
build=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

corpus="$build/smoke-corpus"
findings="$build/findings"
logs="$build/smoke-logs"
rm -rf "$corpus" "$findings" "$logs"
mkdir -p "$findings" "$logs"
targets=()
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  name="$(basename "$exe")"
  targets+=("$name")
  mkdir -p "$corpus/$name"
done

# Built-in seeds: one FIR record written in each format (fuzz/fir_seeds.txt, as text),
# as contiguous bytes and as structure input; the tool's image and FIR fixtures.
i=0
while read -r text; do
  [ -n "$text" ] || continue
  i=$((i + 1))
  printf '%s' "$text" >"$corpus/fuzz_fir_text/format$i"
  b64="$(printf '%s' "$text" | tr '*' '+')"
  while ((${#b64} % 4)); do b64="$b64="; done
  printf '%s' "$b64" | base64 -d >"$corpus/fuzz_fir_bytes/format$i"
  # Structure input: one format byte, then the header and the block.
  { head -c 1 "$corpus/fuzz_fir_bytes/format$i"; tail -c +5 "$corpus/fuzz_fir_bytes/format$i"; } \
    >"$corpus/fuzz_fir_structure/format$i"
done <fuzz/fir_seeds.txt
cp tests/tools/fixtures/*.pgm "$corpus/fuzz_tool_image/"
cp tests/tools/fixtures/*.fir "$corpus/fuzz_fir_bytes/"

# Seeds from the shared data: standard records (the first byte picks the standard, bit
# 0 ANSI) and minutiae templates.
if [ -d "$shared" ]; then
  echo "fuzz smoke: seeds from $shared"
  for f in "$shared"/data/iso-ansi/*/*.ist "$shared"/reference/templates/*.ist; do
    [ -e "$f" ] || continue
    { printf '\x00'; cat "$f"; } >"$corpus/fuzz_standard_record/iso_$(basename "$(dirname "$f")")_$(basename "$f")"
  done
  for f in "$shared"/data/iso-ansi/*/*.ansi "$shared"/reference/templates/*.ansi; do
    [ -e "$f" ] || continue
    { printf '\x01'; cat "$f"; } >"$corpus/fuzz_standard_record/ansi_$(basename "$(dirname "$f")")_$(basename "$f")"
  done
  for f in "$shared"/reference/templates/*.tmpl; do
    [ -e "$f" ] || continue
    cp "$f" "$corpus/fuzz_template/"
    cp "$f" "$corpus/fuzz_matcher/"
  done
else
  echo "fuzz smoke: no shared data at $shared, built-in seeds only"
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for name in "${targets[@]}"; do
  "$build/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=1536 -artifact_prefix="$findings/${name}-" \
    -print_final_stats=1 "$corpus/$name" >"$logs/$name.log" 2>&1 &
  pids+=($!)
done
failed=()
for k in "${!targets[@]}"; do
  wait "${pids[$k]}" || failed+=("${targets[$k]}")
done
for name in "${targets[@]}"; do
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log")"
  echo "fuzz smoke: $name ${runs:-?} runs"
done
if ((${#failed[@]})) || [ -n "$(ls -A "$findings")" ]; then
  for name in "${failed[@]}"; do
    echo "fuzz smoke: $name found something:"
    tail -40 "$logs/$name.log"
  done
  echo "fuzz smoke: findings in $findings: $(ls "$findings" | tr '\n' ' ')"
  exit 1
fi
echo "fuzz smoke: ${#targets[@]} targets, ${seconds} s each, nothing found"
