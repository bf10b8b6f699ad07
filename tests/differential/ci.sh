#!/usr/bin/env bash
# The differential test as CI runs it: builds the previous program (the
# tavilorn target of the pinned commit, from this clone's own history, in a
# temporary directory) and runs run.py against NEWBIN with a fixed seed.
#
# Usage: tests/differential/ci.sh NEWBIN [run.py options...]
#   e.g. tests/differential/ci.sh build/default/tavilorn --count 200000
set -euo pipefail

# The last commit before the extended language of --chip runs.
BASE=bc2bc0cc59327129106ca4872f7ec172400d69ff

if [ "$#" -lt 1 ]; then
  echo "usage: tests/differential/ci.sh NEWBIN [run.py options...]" >&2
  exit 2
fi
new=$(realpath "$1")
shift
cd "$(dirname "$0")/../.."

top=$(git rev-parse --show-toplevel 2>/dev/null || true)
if [ "$top" != "$(pwd -P)" ] || ! git rev-parse -q --verify "$BASE^{commit}" >/dev/null 2>&1; then
  echo "differential: commit $BASE is not in this tree's git history (a tarball or a shallow" >&2
  echo "clone): the previous program cannot be built, so nothing is compared." >&2
  exit 1
fi

old_dir=$(mktemp -d)
trap 'rm -rf "$old_dir"' EXIT
git archive "$BASE" | tar -x -C "$old_dir"
started=$SECONDS
# Warnings are not errors here: a newer compiler must not stop the old code.
(cd "$old_dir" && cmake --preset default -DTAVILORN_TESTS=OFF -DTAVILORN_WERROR=OFF >/dev/null &&
  cmake --build --preset default --target tavilorn -j 4 >/dev/null)
echo "previous program ($BASE) built in $((SECONDS - started)) s"
python3 tests/differential/run.py "$old_dir/build/default/tavilorn" "$new" --seed 1 --count 20000 --jobs 4 "$@"
