#!/usr/bin/env bash
# Checks that every C, C++ and Java source in git is formatted as
# .clang-format says (clang-format --dry-run -Werror), with the same pinned
# clang-format-16 as tools/format.sh; nothing is excluded. Prints
#   format: PASSED n/n files formatted
# or, exit 1,
#   format: FAILED (k/n files formatted)
# followed by each file that is not and the first lines of the change the
# formatter wants; tools/format.sh applies it.
#
# Installs clang-format-16 when run as root and it is missing; otherwise
# skips with a message (exit 0), or fails under CI=true.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

clang_format=clang-format-16
if ! velmora_ensure_packages "$clang_format" || ! command -v "$clang_format" >/dev/null; then
    velmora_cannot_run format "$clang_format not installed"
fi

mapfile -d '' files < <(git ls-files -z -- '*.h' '*.cpp' '*.c' '*.java')
if [ "${#files[@]}" -eq 0 ]; then
    echo "format: FAILED (no sources found)"
    exit 1
fi

# Each batch names the files it finds unformatted (or that clang-format
# cannot read), NUL-separated; the batches run in parallel.
mapfile -d '' unformatted < <(
    printf '%s\0' "${files[@]}" |
        xargs -0 -n 16 -P "$(velmora_jobs)" sh -c '
            clang_format="$1"
            shift
            for file; do
                "$clang_format" --dry-run -Werror --style=file "$file" >/dev/null 2>&1 ||
                    printf "%s\0" "$file"
            done' sh "$clang_format" |
        sort -z
)

total="${#files[@]}"
formatted=$((total - ${#unformatted[@]}))
if [ "${#unformatted[@]}" -eq 0 ]; then
    echo "format: PASSED $formatted/$total files formatted"
    exit 0
fi

echo "format: FAILED ($formatted/$total files formatted)"
diff_lines=20
for file in "${unformatted[@]}"; do
    echo
    echo "format: $file is not formatted; tools/format.sh would change:"
    # A file clang-format cannot format shows clang-format's error instead.
    if reformatted="$("$clang_format" --style=file "$file" 2>&1)"; then
        diff -u --label "$file" --label "$file (formatted)" "$file" - <<<"$reformatted" |
            head -n "$diff_lines" || true
    else
        echo "$reformatted" | head -n "$diff_lines"
    fi
done
exit 1
