#!/usr/bin/env bash
# The hardening steps of continuous integration, called by .ci/run: the whole
# test suite once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# then each fuzz target for a fixed number of inputs from a fixed seed.
# Needs clang++ with its sanitizer and libFuzzer runtimes (Debian:
# clang, libclang-rt-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset asan && cmake --build --preset asan && ctest --preset asan

cmake --preset fuzz && cmake --build --preset fuzz && fuzz/run.sh
