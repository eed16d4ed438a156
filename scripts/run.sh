#!/usr/bin/env bash
# Sets up, builds and starts Sorvelin; arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
if [ ! -f "$root/app/Main.cpp" ]; then
  bash "$root/scripts/build.sh"
  echo "The program itself is not built yet: only its library, tests and benchmarks."
  exit 0
fi
bash "$root/scripts/build.sh" --target Sorvelin
exec "${SORVELIN_BUILD_DIR:-$root/build}/Sorvelin" "$@"
