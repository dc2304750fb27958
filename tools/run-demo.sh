#!/usr/bin/env bash
# Builds the Android library for this machine and says what it built.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

build_dir="${BUILD_DIR:-build/host}"
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" -j "$(velmora_jobs)" --target VelmoraIAP
echo "built: $(ls "$build_dir"/app/src/main/cpp/libVelmoraIAP.so)"
