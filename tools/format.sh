#!/usr/bin/env bash
# Applies the project's .clang-format to every C, C++ and Java source we own.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.h' '*.cpp' '*.java' | xargs -0 -r clang-format -i --style=file
