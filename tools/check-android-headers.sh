#!/usr/bin/env bash
# Compiles every source of the Android library (app/src/main/cpp/*/src/, all
# units, found at run time) syntax-only against Android's own headers, as
# Debian ships them: jni.h from android-libnativehelper-dev and
# <android/log.h> from android-liblog-dev, instead of the JDK's jni.h and the
# host's log stand-in. So what the host build tests is known to compile for
# Android too (Android's AttachCurrentThread takes JNIEnv**, its jlong is
# int64_t, its log header is the real one).
#
# The warning flags are those of every CMake build (cmake/VelmoraWarnings.cmake),
# with -Werror.
#
# Installs the two packages when run as root and they are missing; otherwise
# skips with a message (exit 0), or fails under CI=true.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$velmora_root"

jni_dir=/usr/include/android/nativehelper
log_dir=/usr/include/android
if ! velmora_ensure_packages android-libnativehelper-dev android-liblog-dev ||
    [ ! -f "$jni_dir/jni.h" ] || [ ! -f "$log_dir/android/log.h" ]; then
    velmora_cannot_run "android headers" "android-libnativehelper-dev / android-liblog-dev not installed"
fi

# The NDK compiles with clang; fall back to the host C++ compiler.
cxx="${ANDROID_CHECK_CXX:-$(command -v clang++ || command -v c++)}"
mapfile -t sources < <(find app/src/main/cpp/*/src -name '*.cpp' | sort)
if [ "${#sources[@]}" -eq 0 ]; then
    echo "android headers: no sources found under app/src/main/cpp/*/src" >&2
    exit 1
fi
# Every layer's folders at once: the walls between them are the CMake
# build's (tests/walls); this check is about Android's headers.
includes=()
for dir in app/src/main/cpp/*/include/velmora app/src/main/cpp/*/src; do
    includes+=(-I "$dir")
done

# VelmoraIAPVersion.h, which CMake generates in a build.
generated="$(mktemp -d)"
trap 'rm -rf "$generated"' EXIT
cmake -DOUTPUT_DIR="$generated" -P app/src/main/cpp/VelmoraIAPVersion.cmake

read -r -a warnings < <(cmake -P cmake/VelmoraWarnings.cmake)

failed=0
for source in "${sources[@]}"; do
    if ! "$cxx" -fsyntax-only -std=c++14 "${warnings[@]}" -Werror \
        -D__ANDROID__ -DANDROID -D__ANDROID_API__=21 \
        -isystem "$jni_dir" -isystem "$log_dir" \
        "${includes[@]}" -I "$generated" "$source"; then
        echo "android headers: FAILED $source" >&2
        failed=$((failed + 1))
    fi
done
compiled=$((${#sources[@]} - failed))
if [ "$failed" -ne 0 ]; then
    echo "android headers: FAILED ($compiled/${#sources[@]} sources compile)" >&2
    exit 1
fi
echo "android headers: PASSED $compiled/${#sources[@]} sources compile against Android's jni.h and log.h"
