#!/usr/bin/env bash
# Installs what the build needs; builds the tests and the release program, both with
# warnings as errors; runs every test, then the package test on the release build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci
cmake --preset release-check
cmake --build --preset release-check
ctest --preset ci
tests/package/package-test.sh build/release-check build/ci/tests/package/setup_french_probe.so
