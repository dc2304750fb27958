#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on a
# scratch copy of the seed corpus. Exits non-zero on any finding.
#   tools/run-fuzz.sh [SECONDS]        seconds per target (default 30)
#   FUZZ_SECONDS=... tools/run-fuzz.sh
# The build is the preset fuzz of CMakePresets.json (build/fuzz).
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

seconds="${1:-${FUZZ_SECONDS:-30}}"
build_dir=build/fuzz
work_dir="fuzz/corpus-work"
jobs="$(velmora_jobs)"
targets=(json98_parse_fuzz base64_fuzz records_fuzz answers_differential_fuzz)

case "$seconds" in
'' | *[!0-9]*)
    echo "usage: $0 [SECONDS]  (got '$seconds')" >&2
    exit 2
    ;;
esac

if ! command -v clang++ >/dev/null 2>&1 && ! velmora_ensure_packages clang; then
    velmora_cannot_run fuzzing "needs clang++ (package clang), which is not installed"
fi
if ! velmora_ensure_packages libclang-rt-14-dev; then
    velmora_cannot_run fuzzing "needs the clang fuzzer runtime (libclang-rt-14-dev); run as root to install it"
fi

echo "== configure ($build_dir)"
velmora_configure fuzz >/dev/null
echo "== build"
cmake --build --preset fuzz -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
for target in "${targets[@]}"; do
    # Work on a fresh copy: the fuzzer adds what it finds to its corpus
    # directory, and the seeds under fuzz/corpus stay as committed.
    rm -rf "$work_dir/$target"
    mkdir -p "$work_dir/$target" "$work_dir/artifacts"
    cp -R "fuzz/corpus/$target/." "$work_dir/$target/"
    # The store answers are the parser's most realistic seeds as well.
    case "$target" in
    json98_parse_fuzz | answers_differential_fuzz) cp -R fuzz/corpus/records_fuzz/. "$work_dir/$target/" ;;
    esac
    dict=()
    [ "$target" != base64_fuzz ] && dict=("-dict=fuzz/json.dict")

    echo "== fuzz $target for ${seconds}s"
    if ! "$build_dir/fuzz/$target" "${dict[@]}" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work_dir/artifacts/$target-" -print_final_stats=1 \
        "$work_dir/$target" 2>"$work_dir/$target.log"; then
        tail -n 60 "$work_dir/$target.log" >&2
        echo "FINDING: $target (log $work_dir/$target.log, inputs $work_dir/artifacts/$target-*)" >&2
        failed+=("$target")
    else
        grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$work_dir/$target.log" || true
    fi
done

if [ "${#failed[@]}" -ne 0 ]; then
    echo "fuzzing found problems in: ${failed[*]}" >&2
    exit 1
fi
echo "fuzzing: no findings"
