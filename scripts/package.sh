#!/usr/bin/env bash
# Builds the Debian package brantle_VERSION_ARCH.deb from this tree: an optimised build of the
# two programs (no tests) in build/package, packed by CPack with the library dependencies read
# from the binaries. Prints the package's path on the last line.
#
#   bash scripts/package.sh
#   sudo apt-get install ./build/package/brantle_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Packing: dpkg-shlibdeps (dpkg-dev) and file for the dependencies, rsvg-convert for the PNG icons.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  dpkg-dev file librsvg2-bin

rm -f build/package/brantle_*.deb
cmake --preset package
cmake --build --preset package
cpack --preset package
ls build/package/brantle_*.deb
