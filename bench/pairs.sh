# shellcheck shell=bash
# The variables set here (build, runs, on_core, work, ratio, missed) are
# the sourcing script's.
# shellcheck disable=SC2034
# What the benchmarks of pairs of runs (compare.sh, chips_bench.sh,
# chip_checks_bench.sh) share: their arguments, the programs they need, the
# core they run on, a work directory of their own, the measurement of one
# pair, and the verdict on a ratio against its target. Sourced, not run.

# pairs_set_up SCRIPT DEFAULT_RUNS "PROGRAM..." [BUILD_DIR [RUNS]]
# Sets build (BUILD_DIR, default build/bench, as a full path), runs (RUNS,
# default DEFAULT_RUNS) and on_core (taskset on core CORE, default 0, where
# taskset is installed); ends the script when a PROGRAM of build is
# missing; makes work, a new directory under TMPDIR (else /tmp), removed
# when the script exits.
pairs_set_up() {
  local script=$1 default_runs=$2 programs=$3
  build=$(realpath "${4:-build/bench}")
  runs=${5:-$default_runs}
  local program
  for program in $programs; do
    if [ ! -x "$build/$program" ]; then
      echo "$script: $build/$program is missing; build the bench preset first" >&2
      exit 1
    fi
  done
  on_core=()
  if command -v taskset >/dev/null 2>&1; then on_core=(taskset -c "${CORE:-0}"); fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# measure A... -- B...: runs the pair with run_pair, prints its report and
# leaves its ratio of medians in $ratio.
ratio=
measure() {
  local report
  report=$("${on_core[@]}" "$build/run_pair" "$runs" "$@")
  echo "$report"
  echo
  ratio=$(sed -n 's/^time ratio A\/B (medians): //p' <<<"$report")
}

# check LABEL RATIO [LIMIT]: prints the ratio against its target, "met" or
# "MISSED" (which sets missed to 1), or "reported" without a limit. The
# label takes check_width columns.
missed=0
check_width=40
check() {
  local verdict=reported
  if [ -n "${3:-}" ]; then
    verdict=met
    if ! awk -v r="$2" -v l="$3" 'BEGIN { exit !(r <= l) }'; then verdict=MISSED; missed=1; fi
  fi
  printf "%-${check_width}s %6s  %s %s\n" "$1" "$2" "${3:+(target <= $3)}" "$verdict"
}
