#!/usr/bin/env bash
# Builds the benchmarks in Release, runs each with repetitions, and writes the
# results table into docs/performance.md and the plot docs/performance.png.
# Instruction counts of one answer per benchmark come from callgrind (the
# machines' virtual CPUs expose no hardware counters), beside the times.
#   tools/run-benchmarks.sh                  all benchmarks, 5 repetitions
#   REPETITIONS=... FILTER=... tools/run-benchmarks.sh
#   COUNT=0 tools/run-benchmarks.sh          times only, no instruction counts
# The build is the preset bench of CMakePresets.json (build/bench).
# Timing wants a quiet machine: run it while nothing else builds or tests.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

build_dir=build/bench
results="$build_dir/results"
repetitions="${REPETITIONS:-5}"
filter="${FILTER:-.}"
jobs="$(velmora_jobs)"
benches=(velmora_store_answers_bench velmora_jni_roundtrip_bench)

# The peers are measured, never linked into the library.
if ! velmora_ensure_packages libbenchmark-dev rapidjson-dev nlohmann-json3-dev libsimdjson-dev \
    valgrind; then
    echo "error: the benchmarks need libbenchmark-dev, rapidjson-dev, nlohmann-json3-dev," \
        "libsimdjson-dev and valgrind" >&2
    exit 1
fi
velmora_ensure_packages python3-matplotlib ||
    echo "note: python3-matplotlib is missing; the table is written, the plot is not" >&2

echo "== configure ($build_dir)"
velmora_configure bench >/dev/null
echo "== build"
cmake --build --preset bench -j "$jobs" --target "${benches[@]}"

mkdir -p "$results"
rm -f "$results"/*.json
for bench in "${benches[@]}"; do
    echo "== run $bench ($repetitions repetitions)"
    # Repetitions of all benchmarks interleaved in random order, so that a
    # change in the machine's load spreads over every library alike.
    "$build_dir/bench/$bench" --benchmark_filter="$filter" \
        --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true \
        --benchmark_out="$results/$bench.json" --benchmark_out_format=json
done

if [ "${COUNT:-1}" != 0 ]; then
    echo "== instruction counts (callgrind, one answer each)"
    answers="$build_dir/bench/velmora_store_answers_bench"
    names="$("$answers" --benchmark_list_tests=true --benchmark_filter="$filter" |
        grep -v '^parse/' | paste -sd, -)"
    rm -f "$results"/callgrind.out*
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$results/callgrind.out" \
        "$answers" --instructions="$names" >/dev/null 2>&1
    # One dump per benchmark, named by its trigger.
    awk '/^desc: Trigger: Client Request: / { name = $5 }
         /^summary: / && name != "" { printf "%s\"%s\": %s", sep, name, $2; sep = ",\n"; name = "" }
         BEGIN { printf "{\n" } END { printf "\n}\n" }' \
        "$results"/callgrind.out.* >"$results/instructions.json"
    rm -f "$results"/callgrind.out*
fi

echo "== table and plot"
# Debian's interpreter, which sees Debian's matplotlib, before any other on PATH.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
"$python" tools/plot-benchmarks.py --doc docs/performance.md --png docs/performance.png \
    "$results"/*_bench.json $([ -f "$results/instructions.json" ] && echo --instructions "$results/instructions.json")
