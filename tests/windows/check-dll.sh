#!/usr/bin/env bash
# Checks a Windows DLL's export and import tables, as the engine's module
# manager and a machine without MinGW would see them.
#   check-dll.sh OBJDUMP DLL [--c NAME]... [--cxx CLASS]... [--exports FILE]
#                [--import DLLNAME]...
#
#   --c NAME        an export under that plain (C) name; it must exist, and no
#                   other plain name may be exported
#   --cxx CLASS     C++ exports (vtable, typeinfo and members) of that class are
#                   allowed; each class named must have at least one
#   --exports FILE  the C++ exports, demangled, one a line ('#' comments): each
#                   must be exported and nothing else may be (both ways; with
#                   it, --cxx is not used)
#   --import NAME   a non-system DLL the file may import (e.g. the engine's Core)
# Windows' own DLLs may always be imported; MinGW's runtime DLLs never, since
# the build links them statically.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 OBJDUMP DLL [--c NAME]... [--cxx CLASS]... [--exports FILE] [--import DLL]..." >&2; exit 2; }
objdump="$1"
dll="$2"
shift 2
c_names=()
cxx_classes=()
imports_allowed=()
exports_file=""
while [ $# -gt 0 ]; do
    case "$1" in
        --c) c_names+=("$2") ;;
        --cxx) cxx_classes+=("$2") ;;
        --exports) exports_file="$2" ;;
        --import) imports_allowed+=("$2") ;;
        *) echo "$0: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
cxxfilt="${objdump%objdump}c++filt"

dump="$("$objdump" -p "$dll")"
# The name pointer table lists every export by name: "[   3] Name".
exports="$(printf '%s\n' "$dump" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p')"
imports="$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p')"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Plain names: exactly the ones given.
plain="$(printf '%s\n' "$exports" | grep -v '^_Z' | grep -v '^$' || true)"
for name in "${c_names[@]}"; do
    printf '%s\n' "$plain" | grep -qx -- "$name" || fail "plain export $name is missing"
done
while IFS= read -r name; do
    [ -n "$name" ] || continue
    found=0
    for wanted in "${c_names[@]}"; do
        [ "$name" = "$wanted" ] && found=1
    done
    [ "$found" -eq 1 ] || fail "unexpected plain export $name"
done <<<"$plain"

mangled="$(printf '%s\n' "$exports" | grep '^_Z' || true)"
if [ -n "$exports_file" ]; then
    # C++ names: exactly the listed ones, nothing missing and nothing extra.
    expected="$(sed -e 's/#.*//' -e 's/[[:space:]]*$//' "$exports_file" | grep -v '^$' | LC_ALL=C sort -u)"
    actual="$(printf '%s\n' "$mangled" | grep -v '^$' | "$cxxfilt" | LC_ALL=C sort -u || true)"
    while IFS= read -r name; do
        [ -n "$name" ] && fail "C++ export missing: $name"
    done < <(LC_ALL=C comm -23 <(printf '%s\n' "$expected") <(printf '%s\n' "$actual"))
    while IFS= read -r name; do
        [ -n "$name" ] && fail "unexpected C++ export $name"
    done < <(LC_ALL=C comm -13 <(printf '%s\n' "$expected") <(printf '%s\n' "$actual"))
else
    # C++ names: each one belongs to an allowed class, and each class shows up.
    declare -A seen=()
    while IFS= read -r sym; do
        [ -n "$sym" ] || continue
        demangled="$("$cxxfilt" -- "$sym")"
        owner=""
        for cls in "${cxx_classes[@]}"; do
            if [[ "$demangled" =~ ^((vtable|typeinfo|typeinfo\ name)\ for\ )?${cls}(::|$) ]]; then
                owner="$cls"
                break
            fi
        done
        if [ -n "$owner" ]; then
            seen["$owner"]=1
        else
            fail "unexpected C++ export $demangled ($sym)"
        fi
    done <<<"$mangled"
    for cls in "${cxx_classes[@]}"; do
        [ -n "${seen[$cls]:-}" ] || fail "no export of $cls"
    done
fi

# Imports: Windows' own DLLs and the ones allowed, nothing of MinGW's runtime.
while IFS= read -r name; do
    [ -n "$name" ] || continue
    lower="$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')"
    allowed=0
    case "$lower" in
        kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll | user32.dll | advapi32.dll | ntdll.dll)
            allowed=1 ;;
    esac
    for extra in "${imports_allowed[@]}"; do
        [ "$lower" = "$(printf '%s' "$extra" | tr '[:upper:]' '[:lower:]')" ] && allowed=1
    done
    [ "$allowed" -eq 1 ] || fail "unexpected import $name"
done <<<"$imports"

count="$(printf '%s\n' "$exports" | grep -c . || true)"
if [ "$failures" -ne 0 ]; then
    echo "$(basename "$dll"): $failures problem(s) in $count exports"
    exit 1
fi
echo "$(basename "$dll"): $count exports (plain: ${c_names[*]:-none}; C++: ${exports_file:-of ${cxx_classes[*]:-none}});" \
    "imports: $(printf '%s\n' "$imports" | paste -sd' ' -)"
