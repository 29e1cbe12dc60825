#!/bin/sh
# Writes a white binary PGM of the given size, for the tests of sizes the extractor
# refuses.
# usage: write_blank_pgm.sh PATH WIDTH HEIGHT
mkdir -p "$(dirname "$1")" || exit 2
{ printf 'P5\n%s %s\n255\n' "$2" "$3"; head -c $(($2 * $3)) /dev/zero | tr '\0' '\377'; } > "$1"
