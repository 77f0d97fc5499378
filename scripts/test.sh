#!/usr/bin/env bash
# Installs what is needed, builds every test under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them. Any sanitizer report fails the run. Then builds
# the Debian package in its own build folder, installs it into this system, checks it and
# purges it again (scripts/test-package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0"

# Each fuzz target for a short, bounded time; run longer with scripts/fuzz.sh SECONDS.
bash scripts/fuzz.sh 20

cmake --preset test
cmake --build --preset test
ctest --preset test

bash scripts/test-package.sh
