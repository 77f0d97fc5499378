#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for the given number of seconds (default 60), starting from the kept corpus in
# tests/fuzz/corpus/<target>/. New interesting inputs go to a scratch folder, so the kept
# corpus changes only by hand. Any crash, sanitizer report, leak or hang fails the script;
# the input that caused it is left in the build folder's fuzz-artifacts/.
#
#   bash scripts/fuzz.sh [seconds]
#
# BRANTLE_FUZZ_BUILD_DIR chooses the build folder (default build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build="${BRANTLE_FUZZ_BUILD_DIR:-build/fuzz}"
targets=(daily_markdown credential_masking)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzzer}"

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

for target in "${targets[@]}"; do
  echo "== fuzzing $target for ${seconds}s"
  mkdir -p "$scratch/$target"
  "$build/tests/fuzz/${target}_fuzzer" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -dict="tests/fuzz/$target.dict" -artifact_prefix="$artifacts/$target-" \
    -print_final_stats=1 \
    "$scratch/$target" "tests/fuzz/corpus/$target"
done
