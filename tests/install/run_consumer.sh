#!/usr/bin/env bash
# The library as an application meets it once installed: under PREFIX (cmake --install,
# or the Debian packages), builds the consumer program outside the source tree once
# through find_package and once through pkg-config, and runs both with no folder
# variable set. Also checks that the installed library needs no X11 or PNG library.
#
#   run_consumer.sh PREFIX WORK_DIR [SHARED_DIR]
#
# With SHARED_DIR/data/fvc2002/DB1_B, the simulated reader serves two impressions of one
# finger and the programs verify one against the other; without it that step is skipped.
set -euo pipefail
prefix=$(cd "$1" && pwd)
work=$2
shared=${3:-}
# The reader's script names its images by absolute paths.
if [ -n "$shared" ] && [ -d "$shared" ]; then shared=$(cd "$shared" && pwd); fi
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/appdata" "$work/registry"

pc=$(find "$prefix" -path '*/pkgconfig/vexabsp.pc' -print -quit)
[ -n "$pc" ] || { echo "run_consumer: no vexabsp.pc under $prefix" >&2; exit 1; }
export PKG_CONFIG_PATH="$(dirname "$pc")${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
libdir=$(pkg-config --variable=libdir vexabsp)
library="$libdir/libvexabsp.so"

echo "run_consumer: $library"
if readelf -d "$library" | grep NEEDED | grep -E 'libX|libxcb|libpng'; then
  echo "run_consumer: the installed library needs a GUI or image library" >&2
  exit 1
fi

# One program through the CMake package, one through pkg-config.
cmake -S "$here/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cmake" >/dev/null
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror "$here/consumer/consumer.c" -o "$work/consumer_pc" \
  $(pkg-config --cflags --libs vexabsp) -Wl,-rpath,"$libdir"

# Settings in the work folder; the plug-in folders are the library's defaults.
unset VEXA_SYSTEM_DIR VEXA_LIBRARY_DIR VEXA_SIM_READER
export VEXA_COMMON_APPDATA="$work/appdata" VEXA_REGISTRY_ROOT="$work/registry"
mode=""
prints="$shared/data/fvc2002/DB1_B"
if [ -n "$shared" ] && [ -f "$prints/101_1.tif" ] && [ -f "$prints/101_2.tif" ]; then
  # Each touch: two good frames, then the finger lifted.
  echo "interval 50" >"$work/reader.txt"
  for touch in 101_1 101_2; do
    printf 'frame 80 image %s/%s.tif\nframe 80 image %s/%s.tif\nlift\nframe 0\nplace\n' \
      "$prints" "$touch" "$prints" "$touch"
  done >>"$work/reader.txt"
  export VEXA_SIM_READER="$work/reader.txt"
  mode=verify
else
  echo "run_consumer: no shared prints; the verification is skipped"
fi
for program in "$work/cmake/consumer" "$work/consumer_pc"; do
  echo "run_consumer: $(basename "$program")"
  "$program" $mode
done
echo "run_consumer: ok"
