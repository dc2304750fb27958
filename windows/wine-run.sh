#!/usr/bin/env bash
# Runs one Windows program under Wine in a private prefix, bounded in time.
#   wine-run.sh PREFIX PROGRAM.exe [ARGS...]   run it; its exit status is ours
#   wine-run.sh --init PREFIX                  only make sure the prefix exists
#   wine-run.sh --stop PREFIX                  end that prefix's Wine server
#
# The cross build names this script as its CROSSCOMPILING_EMULATOR, so CTest
# runs every Windows test binary through it. A fresh prefix takes about half a
# minute to create; creation is serialised with a lock so that parallel test
# runs against a new prefix do not race.
#   VELMORA_WINE_TIMEOUT   seconds one program may run (default 120)
set -euo pipefail

mode=run
case "${1:-}" in
    --init) mode=init && shift ;;
    --stop) mode=stop && shift ;;
esac
[ $# -ge 1 ] || { echo "usage: $0 [--init|--stop] PREFIX [PROGRAM [ARGS...]]" >&2; exit 2; }
prefix="$1"
shift
[ "$mode" != run ] || [ $# -ge 1 ] || { echo "$0: no program given" >&2; exit 2; }

loader=""
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
        loader="$candidate"
        break
    fi
done
[ -n "$loader" ] || { echo "$0: no Wine loader found (install wine64)" >&2; exit 127; }

mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"
export WINEPREFIX="$prefix"

if [ "$mode" = stop ]; then
    # Waits for the server of this prefix alone; it would otherwise linger a
    # few seconds after the last program.
    server="$(dirname "$loader")/wineserver"
    [ -x "$server" ] || server="$(command -v wineserver || true)"
    [ -n "$server" ] || exit 0
    timeout 30 "$server" -w || "$server" -k || true
    exit 0
fi

export WINEDEBUG=-all
# No Mono or Gecko: the tests need neither, and asking for them would stall
# prefix creation on a download prompt.
export WINEDLLOVERRIDES="mscoree=;mshtml="
export GTEST_COLOR=no

ready="$prefix/.velmora-ready"
if [ ! -f "$ready" ]; then
    (
        flock 9
        if [ ! -f "$ready" ]; then
            timeout 180 "$loader" wineboot --init >"$prefix/wineboot.log" 2>&1 ||
                { echo "$0: creating the Wine prefix failed, see $prefix/wineboot.log" >&2; exit 1; }
            touch "$ready"
        fi
    ) 9>"$prefix.lock"
fi
[ "$mode" = init ] && exit 0

exec timeout --kill-after=10 "${VELMORA_WINE_TIMEOUT:-120}" "$loader" "$@"
