#!/usr/bin/env bash
# Cross-builds the host tree for the phones' own processors and runs its
# whole test suite there, each VM test inside that processor's OpenJDK 17:
#   aarch64   aarch64-linux-gnu    (arm64-v8a: 64-bit long, unsigned char), under qemu
#   armhf     arm-linux-gnueabihf  (armeabi-v7a: 32-bit long and pointers, unsigned char), under qemu
#   i686      i686-linux-gnu       (x86: 32-bit long and pointers), natively
#
#   tools/run-cross-tests.sh                  all three, each the configure
#                                             preset of its name (build/<abi>)
#   tools/run-cross-tests.sh armhf i686       only these
#
# As root it installs what an ABI needs (cross compiler, the VM of that
# architecture through Debian's multiarch, qemu, the GoogleTest sources).
# An ABI whose packages cannot be had is skipped with a message, or fails
# the run under CI=true. Ends with one summary line per ABI.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

jobs="$(velmora_jobs)"
gtest_src=/usr/src/googletest

# abi -> GNU triple, Debian architecture, qemu user emulator (none: native)
declare -A triple=([aarch64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf [i686]=i686-linux-gnu)
declare -A deb_arch=([aarch64]=arm64 [armhf]=armhf [i686]=i386)
declare -A emulator=([aarch64]=qemu-aarch64-static [armhf]=qemu-arm-static [i686]=)

abis=("$@")
[ "${#abis[@]}" -eq 0 ] && abis=(aarch64 armhf i686)
for abi in "${abis[@]}"; do
    if [ -z "${triple[$abi]:-}" ]; then
        echo "usage: $0 [aarch64|armhf|i686]...  (got '$abi')" >&2
        exit 2
    fi
done

have_tools() {
    local abi="$1" jdk="/usr/lib/jvm/java-17-openjdk-${deb_arch[$1]}"
    command -v "${triple[$abi]}-g++" >/dev/null 2>&1 &&
        [ -f "$jdk/lib/server/libjvm.so" ] && [ -x "$jdk/bin/java" ] &&
        [ -f "$gtest_src/CMakeLists.txt" ] &&
        { [ -z "${emulator[$abi]}" ] || command -v "${emulator[$abi]}" >/dev/null 2>&1; }
}

ensure_tools() {
    local abi="$1" packages
    have_tools "$abi" && return 0
    velmora_add_architecture "${deb_arch[$abi]}" || return 1
    packages=("g++-${triple[$abi]}" "openjdk-17-jdk-headless:${deb_arch[$abi]}" googletest)
    [ -n "${emulator[$abi]}" ] && packages+=(qemu-user-static)
    velmora_ensure_packages --for "the $abi cross build" "${packages[@]}" || true
    have_tools "$abi"
}

# run_abi ABI: builds and tests one ABI; its summary line goes to $summary.
run_abi() {
    local abi="$1" build_dir="build/$1" start=$SECONDS status=0
    local log="build/$1/cross-tests.log"
    local where="natively"
    [ -n "${emulator[$abi]}" ] && where="under ${emulator[$abi]}"

    # The presets build optimised, as the host build does, with line tables
    # only: full debug information would make three builds half as slow again.
    echo "== $abi: configure (preset $abi, $build_dir)"
    velmora_configure "$abi" >/dev/null || status=$?
    if [ "$status" -eq 0 ]; then
        echo "== $abi: build"
        timeout 1800 cmake --build --preset "$abi" -j "$jobs" || status=$?
    fi
    if [ "$status" -ne 0 ]; then
        summary="cross tests $abi: FAILED (configure or build; see above)"
        return 1
    fi

    echo "== $abi: test ($where)"
    timeout 2400 ctest --preset "$abi" -j "$jobs" 2>&1 | tee "$log" || status=$?

    local passed total
    passed="$(grep -c ' Passed ' "$log" || true)"
    total="$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)"
    all_passed=$((all_passed + passed))
    all_total=$((all_total + ${total:-0}))
    if [ "$status" -eq 0 ] && [ -n "$total" ] && [ "$passed" = "$total" ]; then
        summary="cross tests $abi: PASSED $passed/$total $where in $((SECONDS - start)) s"
        return 0
    fi
    local failed
    failed="$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*/\1/p' "$log" | paste -sd' ' -)"
    summary="cross tests $abi: FAILED ($passed/${total:-?} passed $where in $((SECONDS - start)) s; failed: ${failed:-?}; see $log)"
    return 1
}

summaries=()
overall=0
all_passed=0
all_total=0
for abi in "${abis[@]}"; do
    if ! ensure_tools "$abi"; then
        reason="needs g++-${triple[$abi]}, openjdk-17-jdk-headless:${deb_arch[$abi]}, googletest"
        [ -n "${emulator[$abi]}" ] && reason="$reason, qemu-user-static"
        if [ "${CI:-}" = "true" ]; then
            summaries+=("cross tests $abi: FAILED (cannot run under CI: $reason)")
            overall=1
        else
            summaries+=("cross tests $abi: SKIPPED ($reason; run as root to install)")
        fi
        continue
    fi
    summary=""
    run_abi "$abi" || overall=1
    summaries+=("$summary")
done

# The sum over the ABIs in CTest's own words (the test command's stage table
# reads its counts from the last such line), then one line per ABI.
echo
if [ "$all_total" -gt 0 ]; then
    echo "cross tests, all ABIs: $((100 * all_passed / all_total))% tests passed," \
        "$((all_total - all_passed)) tests failed out of $all_total"
fi
printf '%s\n' "${summaries[@]}"
exit "$overall"
