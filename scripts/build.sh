#!/usr/bin/env bash
# Configures and builds Sorvelin into ./build (or $SORVELIN_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVELIN_BUILD_DIR:-$root/build}"
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"
jobs="${SORVELIN_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" "$@"
