#!/usr/bin/env bash
# Runs one Windows program under Wine in a private prefix, bounded in time.
#   wine-run.sh PREFIX PROGRAM.exe [ARGS...]   run it; its exit status is ours
#   wine-run.sh --init PREFIX                  make sure the prefix exists and
#                                              keep its Wine server running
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

server="$(dirname "$loader")/wineserver"
[ -x "$server" ] || server="$(command -v wineserver || true)"

if [ "$mode" = stop ]; then
    # Ends the server of this prefix alone, with whatever still runs in it.
    [ -z "$server" ] || timeout 30 "$server" -k 2>/dev/null || true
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
if [ "$mode" = init ]; then
    # A server kept warm, with Wine's own services already started by one
    # trivial program, saves each test its start-up; programs started in
    # parallel on a cold server were seen to stall for half a minute.
    [ -z "$server" ] || "$server" -p30 2>/dev/null || true
    timeout 60 "$loader" cmd /c exit >/dev/null 2>&1 || true
    exit 0
fi

exec timeout --kill-after=10 "${VELMORA_WINE_TIMEOUT:-120}" "$loader" "$@"
