#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (window tests under a virtual X server).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVELIN_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "$build"
# A test that fails is run once more before it counts (scripts/stress-test.sh names every
# test that needed it). The server never resets when its last client leaves, so a test
# starting at that moment still finds it.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --output-on-failure --repeat until-pass:2 -j "${SORVELIN_TEST_JOBS:-$(nproc)}" "$@"
# The whole suite also runs the parallel render under the thread sanitizer, in a build of
# its own; a run of chosen tests (arguments for CTest) leaves it out.
if [ $# -eq 0 ]; then
  bash "$root/scripts/race-test.sh"
fi
