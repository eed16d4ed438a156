#!/usr/bin/env bash
# Configures and builds Sorvelin into ./build (or $SORVELIN_BUILD_DIR). A new folder is
# configured for a release build, with any further CMake arguments in $SORVELIN_CMAKE_ARGS.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVELIN_BUILD_DIR:-$root/build}"
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"
jobs="${SORVELIN_JOBS:-$(nproc)}"
read -ra extra <<< "${SORVELIN_CMAKE_ARGS:-}"
# A configured folder is configured again by the build itself whenever a CMakeLists.txt
# changes, so only a new (or never fully configured) folder is configured here, aloud.
if [ ! -f "$build/build.ninja" ]; then
  echo "Configuring Sorvelin in $build..."
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${extra[@]}"
  echo "Building Sorvelin with $jobs jobs (the first build takes a few minutes)..."
fi
cmake --build "$build" -j "$jobs" "$@"
