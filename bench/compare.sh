#!/usr/bin/env bash
# The whole-process cost of the worst case against the empty equation file
# on a 27256, measured side by side on one core:
#   tavilorn /27256 WORST   versus   tavilorn /27256 EMPTY
# Prints the ratio of the median wall times and both peak memories.
# Usage: bench/compare.sh [BUILD_DIR] [RUNS]   (default build/bench, 1000)
# Build first: cmake --preset bench && cmake --build --preset bench
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build/bench}")
runs=${2:-1000}
for program in tavilorn make_worst_case run_pair; do
  if [ ! -x "$build/$program" ]; then
    echo "compare.sh: $build/$program is missing; build the bench preset first" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/make_worst_case" "$work"
cd "$work"
# Both runs must succeed and the worst case must fill the whole buffer cleanly.
"$build/tavilorn" /27256 WORST >/dev/null
"$build/tavilorn" /27256 EMPTY >/dev/null
echo "HEX file: $(wc -c <WORST.HEX) bytes (worst case), $(wc -c <EMPTY.HEX) bytes (empty)"
echo

# Alternating pairs, medians, peak memory from the kernel's accounting.
taskset -c 0 "$build/run_pair" "$runs" \
  "$build/tavilorn" /27256 WORST -- "$build/tavilorn" /27256 EMPTY

if command -v hyperfine >/dev/null 2>&1; then
  echo
  echo "The same two commands under hyperfine (each run in a block of its own):"
  taskset -c 0 hyperfine -N --style basic --warmup 50 --runs "$runs" \
    "$build/tavilorn /27256 WORST" "$build/tavilorn /27256 EMPTY"
fi

if [ -x /usr/bin/time ]; then
  echo
  for name in WORST EMPTY; do
    peak=$(taskset -c 0 /usr/bin/time -f %M "$build/tavilorn" /27256 "$name" 2>&1 >/dev/null | tail -1)
    echo "/usr/bin/time: $name peak resident $peak KB"
  done
fi
echo
echo "Targets: time ratio at most 1.3, peak memory within 10% of the empty run."
