#!/usr/bin/env bash
# Builds the host tree and runs the whole test suite.
#   tools/run-tests.sh                 default build in build/host
#   BUILD_DIR=... CMAKE_ARGS=... CTEST_ARGS=... tools/run-tests.sh
#   VELMORA_HOST_SUITE_ONLY=1          only the host suite, without the checks
#                                      that follow it (Android headers, Windows,
#                                      the cross ABIs)
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

build_dir="${BUILD_DIR:-build/host}"
jobs="$(velmora_jobs)"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

echo "== configure ($build_dir)"
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G Ninja -DVELMORA_WARNINGS_AS_ERRORS="$werror" ${CMAKE_ARGS:-} >/dev/null
echo "== build"
cmake --build "$build_dir" -j "$jobs"
echo "== test"
# shellcheck disable=SC2086
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 600 ${CTEST_ARGS:-}
if [ "${VELMORA_HOST_SUITE_ONLY:-0}" = 1 ]; then
    exit 0
fi

tools/check-android-headers.sh
tools/run-windows-tests.sh
tools/run-cross-tests.sh
