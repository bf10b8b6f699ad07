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

build=$(realpath "${1:-build/bench}")
runs=${2:-100}
core=${CORE:-0}
for program in tavilorn make_chip_cases run_pair; do
  if [ ! -x "$build/$program" ]; then
    echo "chip_checks_bench.sh: $build/$program is missing; build the bench preset first" >&2
    exit 1
  fi
done
on_core=()
if command -v taskset >/dev/null 2>&1; then on_core=(taskset -c "$core"); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/make_chip_cases" "$work"
cd "$work"
for _ in $(seq 1000); do echo ": O7..O0=0xFF"; done >WHOLE.VEC
echo

# Runs one pair with run_pair and leaves its ratio of medians in $ratio.
ratio=
measure() {
  local report
  report=$("${on_core[@]}" "$build/run_pair" "$runs" "$@")
  echo "$report"
  echo
  ratio=$(sed -n 's/^time ratio A\/B (medians): //p' <<<"$report")
}

# Both runs of each pair must succeed before they are timed.
"$build/tavilorn" --chip=27C080 --warn W080 >/dev/null 2>&1
"$build/tavilorn" --chip=27C080 --test=WHOLE.VEC EMPTY >/dev/null
echo "27C080 --warn on the worst case: $("$build/tavilorn" --chip=27C080 --warn W080 2>&1 >/dev/null | wc -l) lines"
measure "$build/tavilorn" --chip=27C080 --warn W080 -- "$build/tavilorn" --chip=27C080 W080
ratio_warn=$ratio
measure "$build/tavilorn" --chip=27C080 --test=WHOLE.VEC EMPTY -- "$build/tavilorn" --chip=27C080 EMPTY
ratio_test=$ratio

missed=0
check() {  # LABEL RATIO LIMIT
  local verdict=met
  if ! awk -v r="$2" -v l="$3" 'BEGIN { exit !(r <= l) }'; then verdict=MISSED; missed=1; fi
  printf '%-44s %6s  (target <= %s) %s\n' "$1" "$2" "$3" "$verdict"
}
check "27C080 --warn / plain run (worst case)" "$ratio_warn" 1.5
check "27C080 1000 whole-chip vectors / plain run" "$ratio_test" 2
exit "$missed"
