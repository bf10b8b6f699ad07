#!/usr/bin/env bash
# The whole-process cost of the checks on the largest part, the 27C080
# (1 MiB), against the plain run of the same file, side by side on one
# core, each pair in alternating runs:
#   tavilorn --chip=27C080 --warn W080            versus  tavilorn --chip=27C080 W080   (target: <= 1.5)
#   tavilorn --chip=27C080 --test=WHOLE.VEC EMPTY  versus  tavilorn --chip=27C080 EMPTY  (target: <= 2)
#   tavilorn --chip=27C080 --test=LINES.VEC LINES  versus  tavilorn --chip=27C080 LINES  (target: <= 2)
# W080 fills the execution buffer with statements through all twenty
# inputs (make_chip_cases); WHOLE.VEC holds 1000 whole-chip vectors
# ": O7..O0=0xFF", each naming every output and no input, so each speaks
# about all 1048576 addresses, and all hold on the empty file's image (as
# the classic types' figure is taken). In LINES each output follows a line
# or two, one of them among A0..A8, so that it has both levels in every
# block of 512 addresses; LINES.VEC holds 1000 vectors that fix one or two
# lines each and name an output they decide, all holding. The runs happen in a new directory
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
printf '%s\n' "O0 = A0" "O1 = A1 & A12" "O2 = A2 | A19" "O3 = A3 ^ A9" "O4 = A4 & A5" \
  "O5 = A6 | A15" "O6 = A7 ^ A8" "O7 = A8 & A17" >LINES.EQU
lines=("A0=1 : O0=1" "A0=0 : O0=0" "A1=1 A12=1 : O1=1" "A1=0 : O1=0" "A12=0 : O1=0"
  "A2=1 : O2=1" "A19=1 : O2=1" "A2=0 A19=0 : O2=0" "A3=1 A9=0 : O3=1" "A3=0 A9=1 : O3=1"
  "A4=1 A5=1 : O4=1" "A4=0 : O4=0" "A6=1 : O5=1" "A15=1 : O5=1" "A7=1 A8=1 : O6=0" "A8=0 : O7=0")
for i in $(seq 0 999); do echo "${lines[i % ${#lines[@]}]}"; done >LINES.VEC
echo

# Both runs of each pair must succeed before they are timed.
"$build/tavilorn" --chip=27C080 --warn W080 >/dev/null 2>&1
"$build/tavilorn" --chip=27C080 --test=WHOLE.VEC EMPTY >/dev/null
"$build/tavilorn" --chip=27C080 --test=LINES.VEC LINES >/dev/null
echo "27C080 --warn on the worst case: $("$build/tavilorn" --chip=27C080 --warn W080 2>&1 >/dev/null | wc -l) lines"
measure "$build/tavilorn" --chip=27C080 --warn W080 -- "$build/tavilorn" --chip=27C080 W080
ratio_warn=$ratio
measure "$build/tavilorn" --chip=27C080 --test=WHOLE.VEC EMPTY -- "$build/tavilorn" --chip=27C080 EMPTY
ratio_test=$ratio
measure "$build/tavilorn" --chip=27C080 --test=LINES.VEC LINES -- "$build/tavilorn" --chip=27C080 LINES
ratio_lines=$ratio

check_width=52
check "27C080 --warn / plain run (worst case)" "$ratio_warn" 1.5
check "27C080 1000 whole-chip vectors / plain run" "$ratio_test" 2
check "27C080 1000 vectors of one or two lines / plain run" "$ratio_lines" 2
exit "$missed"
