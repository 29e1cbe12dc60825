#!/usr/bin/env bash
# Builds seed corpora for the template and record fuzzers from the shared data (never
# copied into the project) and runs each fuzzer for a while.
#   fuzz/run_template_fuzzers.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shared="${VEXA_SHARED_DIR:-$(pwd)/../shared}"
build=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_standard_record fuzz_template >/dev/null

corpus="$build/corpus"
rm -rf "$corpus" && mkdir -p "$corpus/record" "$corpus/template"
# Record seeds: the first byte picks the standard (bit 0: ANSI) and the template size.
for f in "$shared"/reference/templates/*.ist "$shared"/data/iso-ansi/*/*.ist; do
  [ -e "$f" ] || continue
  { printf '\x00'; cat "$f"; } >"$corpus/record/iso_$(basename "$(dirname "$f")")_$(basename "$f")"
done
for f in "$shared"/reference/templates/*.ansi "$shared"/data/iso-ansi/*/*.ansi; do
  [ -e "$f" ] || continue
  { printf '\x01'; cat "$f"; } >"$corpus/record/ansi_$(basename "$(dirname "$f")")_$(basename "$f")"
done
cp "$shared"/reference/templates/*.tmpl "$shared"/reference/templates/*.cmp "$corpus/template/" 2>/dev/null || true

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/findings"
for target in record template; do
  "$build/fuzz/fuzz_$([ $target = record ] && echo standard_record || echo template)" \
    -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$build/findings/" \
    -print_final_stats=1 "$corpus/$target" 2>&1 | tail -12
done
