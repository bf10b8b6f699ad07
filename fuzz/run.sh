#!/usr/bin/env bash
# Runs each fuzz target for a fixed number of inputs from a fixed seed,
# starting from the seed corpus, so that a run is repeatable and takes a few
# minutes. Fails on the first crash, sanitizer report, broken invariant or
# slow input; the input that did it is kept under $BUILD/fuzz-artifacts.
#
#   fuzz/run.sh              # after: cmake --preset fuzz && cmake --build --preset fuzz
#   BUILD=... RUNS_TRANSLATE=... RUNS_RUN=... RUNS_CHIP=... RUNS_VECTORS=... \
#     RUNS_DUMP=... RUNS_OPTIONS=... RUNS_DECOMPILE=... fuzz/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build/fuzz}
RUNS_TRANSLATE=${RUNS_TRANSLATE:-200000}
RUNS_RUN=${RUNS_RUN:-150000}
RUNS_CHIP=${RUNS_CHIP:-20000}
RUNS_VECTORS=${RUNS_VECTORS:-30000}
RUNS_DUMP=${RUNS_DUMP:-25000}
RUNS_OPTIONS=${RUNS_OPTIONS:-200000}
RUNS_DECOMPILE=${RUNS_DECOMPILE:-30}
artifacts="$BUILD/fuzz-artifacts"
mkdir -p "$artifacts"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# target, inputs, seed corpus, longest input
run_target() {
  local target=$1 runs=$2 corpus=$3 max_len=$4
  local binary="$BUILD/$target"
  [ -x "$binary" ] || { echo "fuzz/run.sh: $binary not built" >&2; exit 1; }
  # New inputs go to a scratch copy; the checked-in corpus stays as it is.
  mkdir -p "$work/$target"
  cp "fuzz/$corpus"/* "$work/$target/"
  echo "== $target: $runs inputs, seed 1"
  "$binary" -seed=1 -runs="$runs" -max_len="$max_len" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$work/$target" 2>"$work/$target.log" || {
    tail -n 60 "$work/$target.log" >&2
    echo "fuzz/run.sh: $target failed; input kept in $artifacts" >&2
    exit 1
  }
  grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$work/$target.log" || true
}

run_target translate_fuzzer "$RUNS_TRANSLATE" corpus 4096
run_target run_fuzzer "$RUNS_RUN" corpus 4096
# Every part, up to a megabyte evaluated and written as HEX an input.
run_target chip_run_fuzzer "$RUNS_CHIP" corpus_chip 4096
run_target vectors_fuzzer "$RUNS_VECTORS" corpus_vectors 4096
# A HEX dump of the smallest chip takes about 5 KB.
run_target dump_fuzzer "$RUNS_DUMP" corpus_dump 8192
run_target options_fuzzer "$RUNS_OPTIONS" corpus_options 1024
# An image a run: each input is a whole --decompile, its search, its proof
# and the yardstick's covers.
run_target decompile_fuzzer "$RUNS_DECOMPILE" corpus_decompile 4096
echo "fuzz/run.sh: no fault found"
