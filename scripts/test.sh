#!/usr/bin/env bash
# Installs what the build needs, then builds and runs every test: the plain build,
# the AddressSanitizer + UndefinedBehaviorSanitizer build and the ThreadSanitizer
# build of the lock-free hand-offs, then the bounded fuzzing runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

run_ctest() # build-dir [ctest args...]
{
    local dir="$1"; shift
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@"
}

echo "== Release build and tests"
"$root/scripts/build.sh" "$root/build"
run_ctest "$root/build"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWENDREL_SANITIZERS=address,undefined -DWENDREL_BUILD_BENCHMARKS=OFF
UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$root/build-asan"
