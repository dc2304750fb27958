#!/bin/sh
# The ARM cross builds' CMAKE_CROSSCOMPILING_EMULATOR:
#   qemu-user-run.sh <link folder> <qemu user emulator> <program> [arguments...]
# runs the program under qemu's user emulation.
#
# A program that executes itself again (GoogleTest's threadsafe death tests
# execv their own argv[0]) would hand the foreign binary to the host kernel,
# which cannot run it without a binfmt_misc registration of qemu. So the
# program's argv[0] is a link to this script, under <link folder> at the
# program's own path (so it bears the program's name, in usage texts too),
# and the emulator and program are in its environment: executing argv[0]
# lands here again and goes through qemu like the first time. A test may read
# VELMORA_QEMU_EMULATOR to know it runs emulated.
set -eu
if [ "$(basename "$0")" != qemu-user-run.sh ]; then
    exec "$VELMORA_QEMU_EMULATOR" -0 "$0" "$VELMORA_QEMU_PROGRAM" "$@"
fi
if [ "$#" -lt 3 ]; then
    echo "usage: $0 <link folder> <qemu user emulator> <program> [arguments...]" >&2
    exit 2
fi
links="$(mkdir -p "$1" && cd "$1" && pwd)"
VELMORA_QEMU_EMULATOR="$2"
VELMORA_QEMU_PROGRAM="$(readlink -f "$3")"
export VELMORA_QEMU_EMULATOR VELMORA_QEMU_PROGRAM
shift 3

# Tests may start the same program at once: creating a link is atomic, and
# one that exists already is the same link.
argv0="$links$VELMORA_QEMU_PROGRAM"
mkdir -p "$(dirname "$argv0")"
[ -L "$argv0" ] || ln -s "$(readlink -f "$0")" "$argv0" 2>/dev/null || [ -L "$argv0" ]
exec "$VELMORA_QEMU_EMULATOR" -0 "$argv0" "$VELMORA_QEMU_PROGRAM" "$@"
