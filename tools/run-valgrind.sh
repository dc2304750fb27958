#!/usr/bin/env bash
# Runs every test labelled novm (the ones without a Java VM, which valgrind
# cannot host) under valgrind memcheck: any memory error or definite leak
# fails the run.
#   tools/run-valgrind.sh      uses the host preset's build/host (configured and
#                              built if needed)
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

build_dir=build/host
jobs="$(velmora_jobs)"

if ! command -v valgrind >/dev/null 2>&1 && ! velmora_ensure_packages valgrind; then
    velmora_cannot_run memcheck "valgrind is not installed; run as root to install it"
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    echo "== configure ($build_dir)"
    velmora_configure host >/dev/null
fi

novm_tests() {
    ctest --test-dir "$build_dir" -L novm --show-only=json-v1 | python3 -c "$1"
}
# Test names are their binaries' target names; ctest knows a test's command
# only once its binary exists.
names=()
while read -r name; do names+=("$name"); done < <(novm_tests '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    print(t["name"])
')
if [ "${#names[@]}" -eq 0 ]; then
    echo "error: no test carries the label novm in $build_dir" >&2
    exit 1
fi
echo "== build ${names[*]}"
cmake --build "$build_dir" -j "$jobs" --target "${names[@]}"
# One line per test: name, working directory, command (tab-separated).
list="$(novm_tests '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    wd = next((p["value"] for p in t.get("properties", []) if p["name"] == "WORKING_DIRECTORY"), ".")
    print("\t".join([t["name"], wd] + t["command"]))
')"

logs="$(cd "$build_dir" && pwd)/valgrind"
rm -rf "$logs"
mkdir -p "$logs"
# Time bounds inside the tests stretch by this factor.
export VELMORA_TEST_TIME_SCALE="${VELMORA_TEST_TIME_SCALE:-50}"
# The decimal conversion's differential test proves numbers, not memory, and
# runs its whole sample natively: a smaller one is enough for memcheck.
export VELMORA_DECIMAL_CASES="${VELMORA_DECIMAL_CASES:-20000}"
# So does the UTF-16 conversion's test, over every code unit: every 97th
# and those beside each encoding's edges.
export VELMORA_UTF16_UNIT_STRIDE="${VELMORA_UTF16_UNIT_STRIDE:-97}"

# Forked children are checked too (%p in the log name): a test that forks
# reports their errors through their exit status.
run_one() {
    local name="$1" dir="$2"
    shift 2
    local start=$SECONDS
    if (cd "$dir" && valgrind --error-exitcode=1 --leak-check=full \
        --suppressions="$velmora_root/tools/valgrind.supp" \
        --errors-for-leak-kinds=definite --show-leak-kinds=definite \
        --log-file="$logs/$name.%p.log" "$@") >"$logs/$name.out" 2>&1; then
        echo "ok    $name ($((SECONDS - start)) s)"
    else
        echo "FAIL  $name ($((SECONDS - start)) s): $logs/$name.*"
        return 1
    fi
}

echo "== valgrind memcheck, $jobs at a time"
failed=0
running=0
while IFS=$'\t' read -r -a fields; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=$((failed + 1))
        running=$((running - 1))
    fi
    run_one "${fields[@]}" &
    running=$((running + 1))
done <<<"$list"
while [ "$running" -gt 0 ]; do
    wait -n || failed=$((failed + 1))
    running=$((running - 1))
done

if [ "$failed" -ne 0 ]; then
    echo "valgrind: $failed test binaries failed" >&2
    exit 1
fi
echo "valgrind: no memory errors, nothing definitely lost (${#names[@]} test binaries)"
