#!/usr/bin/env bash
# Installs what is needed, builds Brantle and runs it. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
exec ./build/release/Kelvora/brantle "$@"
