#!/usr/bin/env bash
# Builds seed FIRs (a record written in each format, as contiguous bytes, as text and
# as structure input) and runs the FIR fuzzers for a while.
#   fuzz/run_fir_fuzzers.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_fir_structure fuzz_fir_bytes fuzz_fir_text >/dev/null

corpus="$build/corpus/fir"
rm -rf "$corpus" && mkdir -p "$corpus/bytes" "$corpus/text" "$corpus/structure"
# One record of the FIR tests, encrypted in formats 1 to 6 (text form, one a line).
i=0
while read -r t; do
  [ -n "$t" ] || continue
  i=$((i + 1))
  printf '%s' "$t" >"$corpus/text/format$i"
  python3 - "$t" "$corpus/bytes/format$i" "$corpus/structure/format$i" <<'PY'
import base64, sys
text = sys.argv[1].replace('*', '+')
raw = base64.b64decode(text + '=' * (-len(text) % 4))
open(sys.argv[2], 'wb').write(raw)
# Structure input: one format byte, then the header and the block.
open(sys.argv[3], 'wb').write(raw[:1] + raw[4:])
PY
done <fuzz/fir_seeds.txt

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/findings"
for target in structure bytes text; do
  "$build/fuzz/fuzz_fir_$target" -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$build/findings/fir_${target}_" "$corpus/$target"
done
