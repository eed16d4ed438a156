#!/usr/bin/env bash
# Runs the whole test suite (scripts/test.sh, with any arguments for CTest) while busy
# processes load every core, the way a shared machine does: $SORVELIN_STRESS_LOAD of
# them (30 unless set), started here and ended by their ids however the run ends. The
# run's output is kept in <build>/stress-test.log; at the end it names the tests whose
# first try failed (the test command runs a failed test once more before it counts), the
# time the run took and how it ended.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVELIN_BUILD_DIR:-$root/build}"
load="${SORVELIN_STRESS_LOAD:-30}"
mkdir -p "$build"
log="$build/stress-test.log"

busy=()
endLoad()
{
    if [ ${#busy[@]} -gt 0 ]; then
        kill "${busy[@]}" 2>/dev/null || true
        wait "${busy[@]}" 2>/dev/null || true
        busy=()
    fi
}
trap endLoad EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for ((i = 0; i < load; ++i)); do
    yes > /dev/null &
    busy+=("$!")
done
echo "Running the test suite beside $load busy processes (output in $log)..."

started=$(date +%s)
set +e
bash "$root/scripts/test.sh" "$@" 2>&1 | tee "$log"
result=${PIPESTATUS[0]}
set -e
seconds=$(( $(date +%s) - started ))
endLoad

# CTest shows each failed try as "Test #<n>: <name> ....***Failed" (or ***Timeout and
# the like); a test that then passed on its second try was retried, one that did not is
# also in CTest's list of failed tests.
echo
echo "Stress run: $load busy processes, $((seconds / 60)) min $((seconds % 60)) s, ended with $result."
retried=$(sed -nE 's/^.*Test +#[0-9]+: ([^ ]+) \.*\*\*\*(Failed|Timeout|Exception|Not Run).*$/\1/p' "$log" | sort | uniq -c)
if [ -z "$retried" ]; then
    echo "No test needed a second try."
else
    echo "Tests whose first try failed (the number of failed tries; 2 means it failed):"
    echo "$retried" | sed 's/^ */  /'
fi
exit "$result"
