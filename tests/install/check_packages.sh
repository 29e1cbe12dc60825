#!/usr/bin/env bash
# The Debian packages of a release build: installs them with dpkg, runs `vexa demo` from
# them and the consumer programs against them, and removes them again.
#
#   check_packages.sh DEB_DIR WORK_DIR [SHARED_DIR]
#
# As root the packages go into the real root with their dependencies checked (as
# `apt-get install ./*.deb` would), and are purged at the end; otherwise they are
# unpacked into a scratch root under WORK_DIR and run from there (the library finds
# its plug-ins beside itself, the tool finds the library beside it).
set -euo pipefail
debs=$(cd "$1" && pwd)
work=$2
shared=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
packages=()
for deb in "$debs"/*.deb; do packages+=("$(dpkg-deb -f "$deb" Package)"); done
echo "check_packages: ${packages[*]}"

if [ "$(id -u)" -eq 0 ]; then
  root=/
  trap 'dpkg --purge "${packages[@]}" >/dev/null' EXIT
  dpkg -i "$debs"/*.deb >/dev/null
else
  root="$work/root"
  for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$root"; done
fi
prefix="$root/usr"

# The tool from the packages, with nothing set: the reader comes from <libdir>/vexa/system.
(cd "$work" && env -u VEXA_SYSTEM_DIR -u VEXA_LIBRARY_DIR "$prefix/bin/vexa" demo)
"$here/run_consumer.sh" "$prefix" "$work/consumer" "$shared"
echo "check_packages: ok"
