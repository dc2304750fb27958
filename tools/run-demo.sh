#!/usr/bin/env bash
# Builds the sandbox purchase demo and runs it: a desktop game that embeds a
# Java VM, lets the sandbox store's Java wrapper load libVelmoraIAP, and shops
# once through velmora::IAP, printing a transcript of every record it gets.
#
#   tools/run-demo.sh                      the default scenario
#   tools/run-demo.sh late --check-jni     a scenario, and sandbox_game's options
#   tools/run-demo.sh --help               the scenarios and options
# It builds the preset demo of CMakePresets.json (build/demo).
#
# The scenario names and the options are sandbox_game's: anything it does not
# know ends the run with its usage and exit status 2.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

usage="usage: tools/run-demo.sh [SCENARIO] [OPTION...]"
args=()
if [ "$#" -gt 0 ] && [ "${1#-}" = "$1" ]; then
    args=(--scenario "$1")
    shift
fi
args+=("$@")
build_dir=build/demo

# What a fresh machine may lack; installed when we are root.
velmora_ensure_packages cmake ninja-build g++ openjdk-17-jdk-headless || true

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
echo "== building the sandbox demo in $build_dir" >&2
if ! { velmora_configure demo && cmake --build --preset demo -j "$(velmora_jobs)"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "run-demo: build failed" >&2
    exit 1
fi
case " ${args[*]-} " in
    *" --help "* | *" -h "*)
        echo "$usage"
        echo "  SCENARIO: as sandbox_game's --scenario; OPTION: sandbox_game's options below"
        echo
        exec "$build_dir/examples/sandbox_game" --help
        ;;
esac
echo "== running: sandbox_game ${args[*]-}" >&2
status=0
"$build_dir/examples/sandbox_game" "${args[@]}" || status=$?
if [ "$status" -eq 2 ]; then
    echo "$usage  (SCENARIO and OPTION as sandbox_game's above)" >&2
fi
exit "$status"
