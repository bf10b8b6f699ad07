#!/usr/bin/env bash
# The whole-process cost of a run against what it cannot do without,
# measured side by side on one core, each pair in alternating runs:
#   tavilorn /27256 EMPTY   versus   floor EMPTY_FLOOR.HEX   (target: ratio <= 1.25)
#   tavilorn --version      versus   empty_program           (target: ratio <= 1.3)
#   tavilorn /27256 WORST   versus   tavilorn /27256 EMPTY   (target: ratio <= 1.3,
#                                                             peak memory within 10%)
# The floor writes the same HEX file as the empty run, with the same care: a
# temporary file, synced, renamed over the name, the directory synced. The
# runs happen in a new directory under TMPDIR (else /tmp): the syncs cost
# what they cost on its file system, little on a tmpfs, much on a disk.
# Prints each pair's medians and ratio, then the three ratios against their
# targets; the status is 1 when a target is missed.
# Usage: bench/compare.sh [BUILD_DIR] [RUNS]   (default build/bench, 1000)
#   CORE=N   the core to run on (default 0; taskset, where it is installed)
# Build first: cmake --preset bench && cmake --build --preset bench
set -euo pipefail
cd "$(dirname "$0")/.."

. bench/pairs.sh
pairs_set_up compare.sh 1000 "tavilorn make_worst_case run_pair floor empty_program" "$@"
"$build/make_worst_case" "$work" >/dev/null
cd "$work"
# Both runs must succeed, the worst case must fill the whole buffer cleanly,
# and the floor must write the empty run's bytes.
"$build/tavilorn" /27256 WORST >/dev/null
"$build/tavilorn" /27256 EMPTY >/dev/null
"$build/floor" EMPTY_FLOOR.HEX
if ! cmp -s EMPTY.HEX EMPTY_FLOOR.HEX; then
  echo "compare.sh: the floor does not write the empty run's HEX file" >&2
  exit 1
fi
echo "HEX file: $(wc -c <WORST.HEX) bytes (worst case), $(wc -c <EMPTY.HEX) bytes (empty and floor)"
if command -v ldd >/dev/null 2>&1; then
  echo "Libraries of the tool: $(ldd "$build/tavilorn" | awk '$1 !~ /vdso/ {print $1}' | tr '\n' ' ')"
fi
echo

measure "$build/tavilorn" /27256 EMPTY -- "$build/floor" EMPTY_FLOOR.HEX
floor_ratio=$ratio
measure "$build/tavilorn" --version -- "$build/empty_program"
version_ratio=$ratio
measure "$build/tavilorn" /27256 WORST -- "$build/tavilorn" /27256 EMPTY
worst_ratio=$ratio

if command -v hyperfine >/dev/null 2>&1; then
  echo "The worst case and the empty run under hyperfine (each run in a block of its own):"
  "${on_core[@]}" hyperfine -N --style basic --warmup 50 --runs "$runs" \
    "$build/tavilorn /27256 WORST" "$build/tavilorn /27256 EMPTY"
  echo
fi
if [ -x /usr/bin/time ]; then
  for name in WORST EMPTY; do
    peak=$("${on_core[@]}" /usr/bin/time -f %M "$build/tavilorn" /27256 "$name" 2>&1 >/dev/null | tail -1)
    echo "/usr/bin/time: $name peak resident $peak KB"
  done
  echo
fi

check "empty 27256 run / floor" "$floor_ratio" 1.25
check "--version / empty program" "$version_ratio" 1.3
check "worst case / empty run" "$worst_ratio" 1.3
exit "$missed"
