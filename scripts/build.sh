#!/usr/bin/env bash
# Configures and builds one build folder.
# Usage: scripts/build.sh [build-dir] [extra cmake args...] [-- targets...]
# Without targets it builds everything.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
[ $# -gt 0 ] && shift # the "--"
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${args[@]}"
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
