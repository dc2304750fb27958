#!/usr/bin/env bash
# Applies the project's .clang-format to every C, C++ and Java source in git.
# One clang-format is pinned, Debian's clang-format-16: another version
# formats the same file differently, and 14 knows no InsertBraces. The check
# in CI (tools/check-format.sh) uses the same one.
#
# Installs clang-format-16 when run as root and it is missing.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

clang_format=clang-format-16
if ! velmora_ensure_packages "$clang_format" || ! command -v "$clang_format" >/dev/null; then
    echo "format: $clang_format is not installed (apt-get install $clang_format)" >&2
    exit 1
fi

git ls-files -z -- '*.h' '*.cpp' '*.c' '*.java' |
    xargs -0 -r -n 16 -P "$(velmora_jobs)" "$clang_format" -i --style=file
