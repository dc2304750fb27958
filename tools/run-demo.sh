#!/usr/bin/env bash
# Builds the sandbox purchase demo and runs it: a desktop game that embeds a
# Java VM, lets the sandbox store's Java wrapper load libVelmoraIAP, and shops
# once through velmora::IAP, printing a transcript of every record it gets.
#
#   tools/run-demo.sh                      the default scenario
#   tools/run-demo.sh late [--check-jni]   cancel|error|malformed|duplicate|late
#   BUILD_DIR=... tools/run-demo.sh        another build folder (default build/demo)
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

scenario="${1:-default}"
[ "$#" -gt 0 ] && shift
build_dir="${BUILD_DIR:-build/demo}"

# What a fresh machine may lack; installed when we are root.
velmora_ensure_packages cmake ninja-build g++ openjdk-17-jdk-headless || true

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
echo "== building the sandbox demo in $build_dir"
if ! { cmake -S . -B "$build_dir" -G Ninja -DVELMORA_BUILD_TESTS=OFF \
        -DVELMORA_BUILD_ENGINE_MODULE=OFF -DVELMORA_BUILD_EXAMPLES=ON &&
       cmake --build "$build_dir" -j "$(velmora_jobs)" --target sandbox_game; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "run-demo: build failed" >&2
    exit 1
fi
echo "== running: sandbox_game --scenario $scenario $*"
"$build_dir/examples/sandbox_game" --scenario "$scenario" "$@"
