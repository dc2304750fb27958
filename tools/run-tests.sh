#!/usr/bin/env bash
# Builds the tree and runs the whole test suite, stage by stage. Every stage
# runs even when an earlier one failed; the run ends with one table of every
# stage (result, counts, time) and exits non-zero when any failed.
#   tools/run-tests.sh           the host build (preset host, build/host) and
#                                every other stage: the plug-in rules, Android
#                                headers, Windows, the cross ABIs
#   tools/run-tests.sh PRESET    the build and tests of another configure
#                                preset of CMakePresets.json (asan-ubsan,
#                                tsan); the other stages are reported as
#                                skipped
#
# A stage is one `stage` line at the end of this file: a name, its scope
# (build: always; extra: with the host preset only) and a command. The
# command's exit status is the result (0 passed, else failed). A command that
# cannot run here prints "SKIPPED (reason)" and exits 0. The counts column
# comes from the last CTest summary line the command printed, or else from a
# "PASSED n/m" or "FAILED (n/m" it printed.
set -uo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

preset="${1:-host}"
if [ "$#" -gt 1 ] || ! cmake --list-presets 2>/dev/null | grep -q "^  \"$preset\""; then
    echo "usage: $0 [PRESET]  (a configure preset of CMakePresets.json; got '$*')" >&2
    cmake --list-presets >&2
    exit 2
fi
jobs="$(velmora_jobs)"

preset_build() {
    echo "== configure (preset $preset, build/$preset)"
    velmora_configure "$preset" >/dev/null &&
        echo "== build" &&
        cmake --build --preset "$preset" -j "$jobs"
}

preset_tests() {
    # Runs after a failed build too: whatever was built is still tested, and
    # what was not is reported by CTest as not run.
    ctest --preset "$preset" -j "$jobs"
}

stage_rows=()
any_failed=0

# stage NAME host|extra COMMAND... : runs one stage and records its row.
stage() {
    local name="$1" scope="$2"
    shift 2
    local result counts="-" start=$SECONDS status log line
    if [ "$scope" = extra ] && [ "$preset" != host ]; then
        stage_rows+=("$name|skipped (preset $preset)|-|0s")
        return
    fi
    echo
    echo "=== stage: $name"
    log="$(mktemp)"
    "$@" 2>&1 | tee "$log"
    status="${PIPESTATUS[0]}"

    line="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)"
    if [ -n "$line" ]; then
        local failed total
        failed="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")"
        total="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")"
        counts="$((total - failed))/$total tests passed"
    else
        line="$(grep -oE '(PASSED|FAILED) \(?[0-9]+/[0-9]+' "$log" | tail -1)"
        [ -n "$line" ] && counts="$(grep -oE '[0-9]+/[0-9]+' <<<"$line") passed"
    fi

    if [ "$status" -ne 0 ]; then
        result="failed (exit $status)"
        any_failed=1
    elif line="$(grep -oE 'SKIPPED \(.*\)' "$log" | tail -1)" && [ -n "$line" ]; then
        result="skipped ${line#SKIPPED }"
    else
        result="passed"
    fi
    rm -f "$log"
    local elapsed=$((SECONDS - start))
    stage_rows+=("$name|$result|$counts|$((elapsed / 60))m $((elapsed % 60))s")
}

summary() {
    echo
    echo "=== summary"
    {
        echo "stage|result|counts|time"
        printf '%s\n' "${stage_rows[@]}"
    } | awk -F'|' '
        { for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
        END { for (r = 1; r <= NR; ++r) printf "%-*s  %-*s  %-*s  %s\n", width[1], cell[r, 1], width[2], cell[r, 2], width[3], cell[r, 3], cell[r, 4] }'
}

stage "format" extra tools/check-format.sh
stage "plugin rules" extra tools/check-plugin-rules.sh
stage "$preset build" build preset_build
stage "$preset tests" build preset_tests
stage "android headers" extra tools/check-android-headers.sh
stage "windows" extra tools/run-windows-tests.sh
stage "cross ABIs" extra tools/run-cross-tests.sh

summary
exit "$any_failed"
