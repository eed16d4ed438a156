#!/usr/bin/env bash
# Builds and runs the benchmarks, printing Google Benchmark's table.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target sorvelin_bench
exec "${SORVELIN_BUILD_DIR:-$root/build}/sorvelin_bench" "$@"
