#!/usr/bin/env bash
# velmora_ensure_packages (tools/common.sh) as the test command runs it as
# root, against stand-ins for apt-get, dpkg-query and id on PATH: what it
# prints before, during and after an install, and when apt fails.
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

# Nothing is installed; we are root.
cat >"$work/bin/dpkg-query" <<'STANDIN'
#!/bin/sh
exit 1
STANDIN
cat >"$work/bin/id" <<'STANDIN'
#!/bin/sh
echo 0
STANDIN
# apt-get: `update` succeeds; `install` prints apt's usual account of the
# packages it is given, and fails as apt does when one is named "missing-pkg".
cat >"$work/bin/apt-get" <<'STANDIN'
#!/bin/sh
[ "$1" = update ] && { echo "Reading package lists..."; exit 0; }
shift 4
for p in "$@"; do
    if [ "$p" = missing-pkg ]; then
        echo "Reading package lists..."
        echo "E: Unable to locate package missing-pkg" >&2
        exit 100
    fi
done
echo "Reading package lists..."
echo "The following NEW packages will be installed:"
echo "  $*"
echo "0 upgraded, $# newly installed, 0 to remove and 0 not upgraded."
echo "Need to get 12.5 MB of archives."
for p in "$@"; do echo "Get:1 http://deb.example stable/main amd64 $p amd64 1.0 [1 kB]"; done
for p in "$@"; do echo "Unpacking $p (1.0) ..."; done
for p in "$@"; do echo "Setting up $p (1.0) ..."; done
STANDIN
chmod +x "$work/bin/"*

failures=0
# Each row: name|expected status|packages|what the output must say (an
# extended regular expression over the whole output, newlines as spaces)|what it must not say
rows=(
    "installs|0|alpha beta gamma|installing packages for sandbox tools: alpha beta gamma .*reading the package lists.* 3 packages to install .*downloading 12.5 MB .*\[1/3\] alpha .*\[2/3\] beta .*\[3/3\] gamma .*installed for sandbox tools in [0-9]+ s|Get:|Unpacking"
    "many_packages_one_line_each|0|$(echo p{01..45})|45 packages to install .*downloaded 20 packages .*downloaded 40 packages .*\[1/45\] p01 .*\[45/45\] p45 .*installed for sandbox tools|downloaded 45|Get:"
    "failure_shows_apt_error|1|alpha missing-pkg|installing packages for sandbox tools: alpha missing-pkg .*could not install alpha missing-pkg for sandbox tools; apt-get said: .*apt: E: Unable to locate package missing-pkg|installed for"
)
for row in "${rows[@]}"; do
    IFS='|' read -r name status packages expected unexpected <<<"$row"
    # shellcheck disable=SC2086
    output="$(PATH="$work/bin:$PATH" bash -c 'source "$1/tools/common.sh"; shift; velmora_ensure_packages --for "sandbox tools" "$@"' _ "$root" $packages 2>&1)"
    got=$?
    flat="$(echo "$output" | tr '\n' ' ')"
    # A bounded account: a few lines of its own beside one per package.
    lines="$(echo "$output" | wc -l)"
    bound=$(($(wc -w <<<"$packages") + 10))
    if [ "$got" -ne "$status" ] || ! [[ "$flat" =~ $expected ]] || [[ "$flat" =~ $unexpected ]] ||
        [ "$lines" -gt "$bound" ]; then
        echo "FAIL $name (status $got, expected $status; $lines lines, at most $bound):"
        echo "$output" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
done
exit "$failures"
