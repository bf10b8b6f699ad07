#!/usr/bin/env bash
# The whole-process cost of the checks on the largest part, the 27C080
# (1 MiB), against the plain run of the same file, side by side on one
# core, each pair in alternating runs:
#   tavilorn --chip=27C080 --warn W080            versus  tavilorn --chip=27C080 W080   (target: <= 1.5)
#   tavilorn --chip=27C080 --test=WHOLE.VEC EMPTY  versus  tavilorn --chip=27C080 EMPTY  (target: <= 2)
# W080 fills the execution buffer with statements through all twenty
# inputs (make_chip_cases); WHOLE.VEC holds 1000 whole-chip vectors
# ": O7..O0=0xFF", each naming every output and no input, so each speaks
# about all 1048576 addresses, and all hold on the empty file's image (as
# the classic types' figure is taken). The runs happen in a new directory
# under TMPDIR (else /tmp). Prints each pair's medians and ratio, then the
# ratios against their targets; the status is 1 when a target is missed.
# Usage: bench/chip_checks_bench.sh [BUILD_DIR] [RUNS]   (default build/bench, 100)
#   CORE=N   the core to run on (default 0; taskset, where it is installed)
# Build first: cmake --preset bench && cmake --build --preset bench
set -euo pipefail
cd "$(dirname "$0")/.."

. bench/pairs.sh
pairs_set_up chip_checks_bench.sh 100 "tavilorn make_chip_cases run_pair" "$@"
"$build/make_chip_cases" "$work"
cd "$work"
for _ in $(seq 1000); do echo ": O7..O0=0xFF"; done >WHOLE.VEC
echo

# Both runs of each pair must succeed before they are timed.
"$build/tavilorn" --chip=27C080 --warn W080 >/dev/null 2>&1
"$build/tavilorn" --chip=27C080 --test=WHOLE.VEC EMPTY >/dev/null
echo "27C080 --warn on the worst case: $("$build/tavilorn" --chip=27C080 --warn W080 2>&1 >/dev/null | wc -l) lines"
measure "$build/tavilorn" --chip=27C080 --warn W080 -- "$build/tavilorn" --chip=27C080 W080
ratio_warn=$ratio
measure "$build/tavilorn" --chip=27C080 --test=WHOLE.VEC EMPTY -- "$build/tavilorn" --chip=27C080 EMPTY
ratio_test=$ratio

check_width=44
check "27C080 --warn / plain run (worst case)" "$ratio_warn" 1.5
check "27C080 1000 whole-chip vectors / plain run" "$ratio_test" 2
exit "$missed"
