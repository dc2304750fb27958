#!/usr/bin/env bash
# Checks the Unreal Engine plug-in's build rules as the engine compiles and
# runs them, without a build of the tree: VelmoraIAP.Build.cs compiled with
# mono's C# compiler against the UE 4.18 and 4.27 forms of the rules API,
# run for Win64 and for Android with each ABI set (project settings and
# -Architectures=) and each missing file, in the plug-in folder as each
# version's BuildPlugin packages it, the descriptor as each version's editor
# loads it, and the packaged folder compiled on its own
# (tests/engine/rules/check_rules.py says what it checks; the host suite runs
# the same check as the CTest test plugin_rules).
#
# Installs mono-mcs when run as root and it is missing; otherwise skips with a
# message (exit 0), or fails under CI=true.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

if ! command -v mcs >/dev/null 2>&1 || ! command -v mono >/dev/null 2>&1; then
    velmora_ensure_packages --for "the plug-in rules check" mono-mcs || true
fi
if ! command -v mcs >/dev/null 2>&1 || ! command -v mono >/dev/null 2>&1; then
    velmora_cannot_run "plugin rules" "mcs and mono not installed (Debian mono-mcs)"
fi
cxx="$(command -v clang++ || command -v c++)"
read -r -a warnings < <(cmake -P cmake/VelmoraWarnings.cmake)
warning_list="$(IFS=';'; echo "${warnings[*]}")"
python3 tests/engine/rules/check_rules.py "$velmora_root" build/plugin-rules "$cxx" \
    platform/ue4-core/Public "$warning_list"
