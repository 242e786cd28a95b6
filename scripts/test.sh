#!/usr/bin/env bash
# Installs what the build needs, then builds and runs every test: the plain build,
# the ThreadSanitizer build of the lock-free hand-offs, the bounded fuzzing runs,
# and last the AddressSanitizer + UndefinedBehaviorSanitizer build of every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

# A test without its own time limit fails after five minutes (the slowest take seconds,
# a few times that under the sanitizers), so a hang cannot hold CI to its limit.
run_ctest() # build-dir [ctest args...]
{
    local dir="$1"; shift
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" \
        --timeout 300 "$@"
}

echo "== Release build and tests"
"$root/scripts/build.sh" "$root/build"
run_ctest "$root/build"

echo "== ThreadSanitizer build: the lock-free hand-offs, the update checker's threads and the tests' focus watch"
# Only the test programs that hold these tests are built; each name must match a test.
tsan_tests='EventFeed|SampleFifo|CaptureRing|ABSnapshots|ConcurrentPrepare|Checker|Watchdog|SharedSettings|ForeignFocusWatch|RepeatIfFocusTaken'
tsan_targets=(wendrel_engine_reduction_tests wendrel_handoff_tests wendrel_processor_tests wendrel_updates_tests
    wendrel_test_support_tests)
"$root/scripts/build.sh" "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWENDREL_SANITIZERS=thread -DWENDREL_BUILD_BENCHMARKS=OFF -- "${tsan_targets[@]}"
for name in ${tsan_tests//|/ }; do
    ctest --test-dir "$root/build-tsan" -N -R "$name" | grep -q '^Total Tests: [1-9]' ||
        { echo "no ThreadSanitizer test matches $name: add its test program to tsan_targets"; exit 1; }
done
TSAN_OPTIONS=halt_on_error=1 run_ctest "$root/build-tsan" -R "$tsan_tests"

echo "== Bounded fuzzing of the preset reader and of state loading"
fuzz="$root/build-fuzz"
CC=clang CXX=clang++ "$root/scripts/build.sh" "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWENDREL_SANITIZERS=address,fuzzer-no-link -DWENDREL_BUILD_FUZZERS=ON \
    -DWENDREL_BUILD_TESTS=OFF -DWENDREL_BUILD_BENCHMARKS=OFF \
    -- tesmar_preset_reader_fuzzer wendrel_state_fuzzer
mkdir -p "$fuzz/preset-corpus" "$fuzz/state-corpus"
# The two fuzzers run side by side, each for its full minute; each one's output goes
# to its log, shown whole when it fails.
declare -A fuzzer_pids
"$fuzz/presets/fuzz/tesmar_preset_reader_fuzzer" -max_total_time=60 -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$fuzz/" "$fuzz/preset-corpus" "$root/presets/fuzz/corpus" \
    > "$fuzz/preset-fuzzer.log" 2>&1 &
fuzzer_pids[preset]=$!
"$fuzz/processor/fuzz/wendrel_state_fuzzer" -max_total_time=60 -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$fuzz/" "$fuzz/state-corpus" \
    "$root/tests/processor/fixtures" "$root/processor/fuzz/regressions" \
    > "$fuzz/state-fuzzer.log" 2>&1 &
fuzzer_pids[state]=$!
fuzz_failed=0
for fuzzer in preset state; do
    if wait "${fuzzer_pids[$fuzzer]}"; then
        echo "$fuzzer fuzzer: $(tail -n 1 "$fuzz/$fuzzer-fuzzer.log")"
    else
        echo "$fuzzer fuzzer failed:"; cat "$fuzz/$fuzzer-fuzzer.log"; fuzz_failed=1
    fi
done
[ "$fuzz_failed" -eq 0 ]

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWENDREL_SANITIZERS=address,undefined -DWENDREL_BUILD_BENCHMARKS=OFF
UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$root/build-asan"
