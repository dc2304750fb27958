#!/bin/sh
# The ARM cross builds' CMAKE_CROSSCOMPILING_EMULATOR:
#   qemu-user-run.sh <qemu user emulator> <program> [arguments...]
# runs the program under qemu's user emulation.
#
# A program that executes itself again (GoogleTest's threadsafe death tests
# execv their own argv[0]) would hand the foreign binary to the host kernel,
# which cannot run it without a binfmt_misc registration of qemu. So the
# program gets this script as its argv[0], and the emulator and program in
# its environment: executing argv[0] lands here again and goes through qemu.
set -eu
self="$(readlink -f "$0")"
if [ -n "${VELMORA_QEMU_PROGRAM:-}" ] && [ "${1:-}" != "${VELMORA_QEMU_EMULATOR:-}" ]; then
    exec "$VELMORA_QEMU_EMULATOR" -0 "$self" "$VELMORA_QEMU_PROGRAM" "$@"
fi
if [ "$#" -lt 2 ]; then
    echo "usage: $0 <qemu user emulator> <program> [arguments...]" >&2
    exit 2
fi
VELMORA_QEMU_EMULATOR="$1"
VELMORA_QEMU_PROGRAM="$(readlink -f "$2")"
export VELMORA_QEMU_EMULATOR VELMORA_QEMU_PROGRAM
shift 2
exec "$VELMORA_QEMU_EMULATOR" -0 "$self" "$VELMORA_QEMU_PROGRAM" "$@"
