#!/usr/bin/env bash
# Sets up, builds and starts Sorvelin; arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target Sorvelin
exec "${SORVELIN_BUILD_DIR:-$root/build}/Sorvelin" "$@"
