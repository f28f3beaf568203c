#!/usr/bin/env bash
# Installs what the build needs; checks the format; builds the tests and the release
# program, both with warnings as errors, and the Windows build; runs the Windows tests
# under Wine and the package test on the release build, then every Linux test, so that
# the test runner's summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
# In CI a test whose peer is missing fails instead of skipping.
export SETUP_CI=1
scripts/install-deps.sh
scripts/check-format.sh
cmake --preset ci
cmake --build --preset ci
cmake --preset release-check
cmake --build --preset release-check
cmake --preset windows
cmake --build --preset windows
# Two tests of one name would hide each other's results.
duplicates=$(ctest --preset ci -N | sed -n 's/^ *Test *#[0-9]*: //p' | sort | uniq -d)
if [ -n "$duplicates" ]; then
  printf 'Tests with the same name:\n%s\n' "$duplicates" >&2
  exit 1
fi
ctest --preset windows
tests/package/package-test.sh build/release-check build/ci/tests/package/setup_french_probe.so
ctest --preset ci
