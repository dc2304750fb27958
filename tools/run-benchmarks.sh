#!/usr/bin/env bash
# Builds the benchmarks in Release, runs each with repetitions, and writes the
# results table into docs/performance.md and the plot docs/performance.png.
#   tools/run-benchmarks.sh                  all benchmarks, 5 repetitions
#   REPETITIONS=... FILTER=... tools/run-benchmarks.sh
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
if ! velmora_ensure_packages libbenchmark-dev rapidjson-dev nlohmann-json3-dev; then
    echo "error: the benchmarks need libbenchmark-dev, rapidjson-dev and nlohmann-json3-dev" >&2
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

echo "== table and plot"
# Debian's interpreter, which sees Debian's matplotlib, before any other on PATH.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
"$python" tools/plot-benchmarks.py --doc docs/performance.md --png docs/performance.png "$results"/*.json
