#!/usr/bin/env bash
# The whole-process cost of the worst case of a --chip run against the
# empty equation file on the same part, side by side on one core, each pair
# in alternating runs:
#   tavilorn --chip=27C080 W080    versus   tavilorn --chip=27C080 EMPTY    (target: <= 1.2)
#   tavilorn --chip=27C512 W512    versus   tavilorn --chip=27C512 EMPTY    (target: <= 1.2)
#   tavilorn --chip=27C4096 W4096  versus   tavilorn --chip=27C4096 EMPTY   (reported)
# Each worst case fills the execution buffer with statements whose
# operators go through all of the part's inputs (make_chip_cases). The runs
# happen in a new directory under TMPDIR (else /tmp). Prints each pair's
# medians and ratio, then the ratios against their targets; the status is 1
# when a target is missed.
# Usage: bench/chips_bench.sh [BUILD_DIR] [RUNS]   (default build/bench, 200)
#   CORE=N   the core to run on (default 0; taskset, where it is installed)
# Build first: cmake --preset bench && cmake --build --preset bench
set -euo pipefail
cd "$(dirname "$0")/.."

. bench/pairs.sh
pairs_set_up chips_bench.sh 200 "tavilorn make_chip_cases run_pair" "$@"
"$build/make_chip_cases" "$work"
cd "$work"
echo

# PART NAME: the worst case against the empty run on PART; both must
# succeed, and their HEX files are as large as the part's image asks.
pair() {
  local part=$1 name=$2
  "$build/tavilorn" --chip="$part" "$name" >/dev/null
  "$build/tavilorn" --chip="$part" EMPTY >/dev/null
  echo "$part: HEX file $(wc -c <"$name.HEX") bytes (worst case), $(wc -c <EMPTY.HEX) bytes (empty)"
  measure "$build/tavilorn" --chip="$part" "$name" -- "$build/tavilorn" --chip="$part" EMPTY
}

pair 27C080 W080
ratio_080=$ratio
pair 27C512 W512
ratio_512=$ratio
pair 27C4096 W4096
ratio_4096=$ratio

check "27C080 worst case / empty run" "$ratio_080" 1.2
check "27C512 worst case / empty run" "$ratio_512" 1.2
check "27C4096 worst case / empty run" "$ratio_4096"
exit "$missed"
