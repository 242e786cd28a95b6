#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent and non-interactive; run as root (or with sudo available).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  # The build compiles through it when present: a second run of the tests on the same
  # machine takes its unchanged compilations from the cache.
  ccache
  juce-modules-source
  libfftw3-dev
  libjack-jackd2-dev
  libcurl4-gnutls-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth x11-utils imagemagick
  python3
  fonts-dejavu-core
  locales
  # Debian's DAW for the headless host test: ardour7-lua, its dummy backend and
  # ardour-vst3-scanner all come in this one package.
  ardour
)

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${packages[@]}"

# Typed values must parse with a full stop whatever the locale: the tests check that
# under a locale whose decimal point is a comma, so one must exist.
if ! locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; then
  $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  $sudo locale-gen
fi
