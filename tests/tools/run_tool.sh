#!/bin/sh
# Runs the tool once and checks its exit code and output.
# usage: run_tool.sh EXPECTED_CODE REGEX [--also REGEX]... [--exists PATH]... [--needs PATH]...
#        -- COMMAND...
# The combined stdout and stderr must match the extended regular expression REGEX and
# every --also REGEX.
# When the tool answers 3 (the library lacks an export the command needs) and 3 was not
# expected, or when a --needs input (made by an earlier test) is missing, the test is
# reported as skipped (exit 77).
expected=$1; regex=$2; shift 2
exists=""
also=""
newline='
'
while [ "$1" != "--" ]; do
  case "$1" in
    --also) also="$also$2$newline"; shift 2 ;;
    --exists) exists="$exists $2"; shift 2 ;;
    --needs) if [ ! -e "$2" ]; then echo "skipped: $2 was not made"; exit 77; fi; shift 2 ;;
    *) echo "run_tool.sh: bad argument $1"; exit 2 ;;
  esac
done
shift
output=$("$@" 2>&1); code=$?
printf '%s\n' "$output"
if [ "$code" = 3 ] && [ "$expected" != 3 ]; then
  echo "skipped: the library lacks an export this command needs"; exit 77
fi
if [ "$code" != "$expected" ]; then echo "FAIL: exit code $code, expected $expected"; exit 1; fi
if ! printf '%s\n' "$output" | grep -Eq -- "$regex"; then echo "FAIL: output does not match: $regex"; exit 1; fi
while [ -n "$also" ]; do
  next=${also%%"$newline"*}; also=${also#*"$newline"}
  if ! printf '%s\n' "$output" | grep -Eq -- "$next"; then echo "FAIL: output does not match: $next"; exit 1; fi
done
for path in $exists; do
  if [ ! -s "$path" ]; then echo "FAIL: $path was not written"; exit 1; fi
done
exit 0
