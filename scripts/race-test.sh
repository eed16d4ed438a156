#!/usr/bin/env bash
# Builds the engine's tests with the thread sanitizer into ./build-tsan (or
# $SORVELIN_TSAN_BUILD_DIR) and runs the tests of the parallel render under it: the
# worker pool, the block rendering with every worker count and the stress run. Any race
# the sanitizer sees fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVELIN_TSAN_BUILD_DIR:-$root/build-tsan}"
SORVELIN_BUILD_DIR="$build" SORVELIN_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVELIN_TSAN=ON" \
  bash "$root/scripts/build.sh" --target sorvelin_engine_tests
# The sanitizer's shadow memory wants the addresses a kernel with wide mmap randomisation
# may hand out elsewhere; without randomisation it always finds its place.
run=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
# A system where the sanitizer cannot start at all (its shadow memory refused) says so
# and leaves the run out, rather than failing for what is not a race.
probe="$build/tsan-probe"
echo 'int main() { return 0; }' | g++ -fsanitize=thread -x c++ - -o "$probe"
if ! "${run[@]}" "$probe" 2>"$probe.log"; then
  echo "The thread sanitizer cannot start on this system, so the race test is left out:"
  cat "$probe.log"
  exit 0
fi
echo "Running the parallel render's tests under the thread sanitizer..."
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" "${run[@]}" "$build/sorvelin_engine_tests" \
  --gtest_filter='RenderWorkers.*:ParallelRender.*:BlockRendering.*'
