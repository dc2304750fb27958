#!/usr/bin/env bash
# Cross-builds the editor module and the units it carries for Windows x64 with
# MinGW-w64 (preset windows, build/windows) and runs their tests under Wine
# (see docs/windows.md).
#   tools/run-windows-tests.sh
# Skipped, with a message and success, where the cross compiler, Wine or the
# GoogleTest sources are missing and cannot be installed; under CI=true that
# fails the run instead.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

build_dir=build/windows
jobs="$(velmora_jobs)"
triple=x86_64-w64-mingw32
gtest_src=/usr/src/googletest

have_tools() {
    command -v "$triple-g++-posix" >/dev/null 2>&1 &&
        command -v "$triple-objdump" >/dev/null 2>&1 &&
        [ -f "$gtest_src/CMakeLists.txt" ] &&
        { [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1 ||
            command -v wine >/dev/null 2>&1; }
}

if ! have_tools; then
    velmora_ensure_packages g++-mingw-w64-x86-64-posix wine64 googletest || true
    have_tools || velmora_ensure_packages wine || true
fi
if ! have_tools; then
    velmora_cannot_run "windows tests" \
        "needs $triple-g++-posix, Wine and $gtest_src; install g++-mingw-w64-x86-64-posix wine64 googletest"
fi

start=$SECONDS
log="$build_dir/windows-tests.log"

echo "== configure ($build_dir, Windows x64 cross build)"
velmora_configure windows >/dev/null
echo "== build"
timeout 600 cmake --build --preset windows -j "$jobs"
echo "== Wine prefix"
# The prefix the toolchain file names for the tests (CROSSCOMPILING_EMULATOR).
prefix="$build_dir/wineprefix"
cmake/toolchains/wine-run.sh --init "$prefix"
echo "== test (under Wine)"
status=0
timeout 300 ctest --preset windows -j "$jobs" 2>&1 | tee "$log" || status=$?
cmake/toolchains/wine-run.sh --stop "$prefix"

passed="$(grep -c ' Passed ' "$log" || true)"
total="$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)"
names="$(sed -n 's/.*Test *#[0-9]*: \([^ ]*\) .* Passed .*/\1/p' "$log" | sort | paste -sd' ' -)"
if [ "$status" -eq 0 ] && [ -n "$total" ] && [ "$passed" = "$total" ]; then
    echo "windows tests: PASSED $passed/$total under Wine in $((SECONDS - start)) s ($names)"
else
    echo "windows tests: FAILED ($passed/${total:-?} passed; see $log)"
    exit 1
fi
