#!/usr/bin/env bash
# Assembles the distributable Unreal Engine plug-in folder: the descriptor,
# Source/VelmoraIAP/, the shared sources of the Android library that the
# module compiles (the lists of VelmoraIAP.Build.cs), the version file and
# template, Libraries/Android/README.md, Config/FilterPlugin.ini (what the
# engine's BuildPlugin keeps) and the icon. The prebuilt libraries and the
# wrapper's jar are not part of it (the README says where they come from).
#   tools/assemble-plugin.sh [OUT]   default OUT: build/plugin/VelmoraIAP
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

out="${1:-build/plugin/VelmoraIAP}"
mapfile -t files < <(python3 tools/plugin_files.py list .)
if [ "${#files[@]}" -eq 0 ]; then
    echo "assemble-plugin: no files listed" >&2
    exit 1
fi
rm -rf "$out"
for file in "${files[@]}"; do
    mkdir -p "$out/$(dirname "$file")"
    cp "$file" "$out/$file"
done
echo "assemble-plugin: ${#files[@]} files in $out"
