#!/usr/bin/env bash
# Installs what the build needs, builds, installs the VST3 bundle into ~/.vst3
# and starts the standalone program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DWENDREL_BUILD_TESTS=OFF -DWENDREL_BUILD_BENCHMARKS=OFF

artefacts="$root/build/targets/WendrelDeEsser_artefacts/Release"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Wendrel De-Esser.vst3"
cp -r "$artefacts/VST3/Wendrel De-Esser.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Wendrel De-Esser.vst3"
exec "$artefacts/Standalone/Wendrel De-Esser"
