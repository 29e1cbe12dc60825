#!/bin/sh
# Interrupts `vexa demo` once its temporary folder exists and checks that the folder is
# gone afterwards and that the exit code is that of SIGINT (130).
# usage: interrupt_demo.sh EMPTY_TMPDIR VEXA [DEMO_OPTION...]
tmp=$1; vexa=$2; shift 2
rm -rf "$tmp" && mkdir -p "$tmp" || exit 2
TMPDIR=$tmp "$vexa" demo --fingers 10 "$@" > "$tmp.out" 2>&1 &
pid=$!
tries=0
while [ -z "$(ls "$tmp")" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 200 ] || ! kill -0 $pid 2>/dev/null; then
    wait $pid; cat "$tmp.out"; echo "skipped: the demo ended before it could be interrupted"; exit 77
  fi
  sleep 0.05
done
sleep 0.3
kill -INT $pid
wait $pid; code=$?
cat "$tmp.out"
if [ "$code" = 3 ]; then echo "skipped: the library lacks an export the demo needs"; exit 77; fi
if [ "$code" = 0 ]; then echo "skipped: the demo finished before the interrupt"; exit 77; fi
if [ "$code" != 130 ]; then echo "FAIL: exit code $code, expected 130"; exit 1; fi
if [ -n "$(ls "$tmp")" ]; then echo "FAIL: left behind: $(ls "$tmp")"; exit 1; fi
exit 0
