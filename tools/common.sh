# Shared by the tools/ scripts: bounded parallelism, configuring a build of
# CMakePresets.json, and installing Debian packages when we are root (skipping
# with a message otherwise). Which JDK a build uses is CMake's choice alone
# (cmake/VelmoraJdk.cmake: JAVA_HOME when set, else the distribution's JDK 17
# of this machine's architecture).

velmora_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Builds and test runs stay bounded: at most 8 jobs even on large machines.
velmora_jobs() {
    local n
    n="$(nproc 2>/dev/null || echo 2)"
    [ "$n" -gt 8 ] && n=8
    echo "$n"
}

# velmora_configure PRESET [CMAKE_ARGS...]: configures the build of PRESET
# (CMakePresets.json) in its folder, build/PRESET, within five minutes. Under
# CI=true the project's own code must compile without a warning.
velmora_configure() {
    local preset="$1"
    shift
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    timeout 300 cmake --preset "$preset" -DVELMORA_WARNINGS_AS_ERRORS="$werror" "$@"
}

velmora_apt_updated=0
# velmora_ensure_packages [--for WHAT] PKG... : returns 0 when all are
# installed (installing them as root if needed), 1 when they are missing and
# cannot be installed. WHAT names the group in the messages (default: the
# calling script). An install says what it installs before it starts, shows
# one line per package apt sets up, and on failure apt's own last lines.
velmora_ensure_packages() {
    local what
    what="$(basename "${BASH_SOURCE[1]:-$0}" .sh)"
    if [ "${1:-}" = "--for" ]; then
        what="$2"
        shift 2
    fi
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
        echo "note: missing packages for $what: ${missing[*]} (not root, cannot install)" >&2
        return 1
    fi
    echo "installing packages for $what: ${missing[*]}"
    local log
    log="$(mktemp)"
    local started=$SECONDS
    if [ "$velmora_apt_updated" -eq 0 ]; then
        echo "  reading the package lists (apt-get update)"
        if ! apt-get update -q >"$log" 2>&1; then
            echo "note: apt-get update failed; it said:" >&2
            velmora_apt_tail "$log" >&2
        fi
        velmora_apt_updated=1
    fi
    if ! (
        set -o pipefail
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" 2>&1 |
            tee "$log" | velmora_apt_progress
    ); then
        echo "note: could not install ${missing[*]} for $what; apt-get said:" >&2
        velmora_apt_tail "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
    echo "  installed for $what in $((SECONDS - started)) s"
}

# Reads apt-get install's output and prints a bounded account of it: how many
# packages and how much, a line per 20 packages downloaded, then one line per
# package as apt sets it up.
velmora_apt_progress() {
    awk '
        / newly installed, / { total = $1 + $3; print "  " total " packages to install"; fflush() }
        /^Need to get / { print "  downloading " $4 " " $5; fflush() }
        /^Get:/ { if (++got % 20 == 0) { print "  downloaded " got " packages"; fflush() } }
        /^Setting up / { printf "  [%d/%d] %s\n", ++done, total, $3; fflush() }
    '
}

# The last lines of an apt log, indented.
velmora_apt_tail() {
    tail -n 20 "$1" | sed 's/^/  apt: /'
}

# velmora_cannot_run STAGE REASON: for a stage whose tools or packages cannot
# be had. Outside CI the stage is skipped with a message (exit 0); under
# CI=true it fails the run (exit 1), so that a missing package never passes
# for a green run.
velmora_cannot_run() {
    if [ "${CI:-}" = "true" ]; then
        echo "$1: FAILED (cannot run under CI: $2)"
        exit 1
    fi
    echo "$1: SKIPPED ($2)"
    exit 0
}

# velmora_add_architecture ARCH: makes Debian's packages of ARCH installable
# (multiarch) when we are root; returns 1 when it is not and cannot be added.
velmora_add_architecture() {
    if [ "$1" = "$(dpkg --print-architecture 2>/dev/null)" ] ||
        dpkg --print-foreign-architectures 2>/dev/null | grep -qx "$1"; then
        return 0
    fi
    if [ "$(id -u)" -ne 0 ] || ! command -v dpkg >/dev/null 2>&1; then
        echo "note: architecture $1 is not enabled (not root, cannot add it)" >&2
        return 1
    fi
    echo "enabling Debian's $1 packages on this machine (dpkg --add-architecture $1)"
    dpkg --add-architecture "$1" || return 1
    # The package lists must be read again to know the new architecture.
    velmora_apt_updated=0
}
