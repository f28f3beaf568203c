#!/usr/bin/env bash
# Installs what the build needs; builds the tests and the release program, both with
# warnings as errors; runs the package test on the release build, then every test, so
# that the test runner's summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci
cmake --preset release-check
cmake --build --preset release-check
tests/package/package-test.sh build/release-check build/ci/tests/package/setup_french_probe.so
ctest --preset ci
