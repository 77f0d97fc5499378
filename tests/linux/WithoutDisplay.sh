#!/usr/bin/env bash
# `brantle` started where there is no graphical session (a server, an SSH login, a display that
# went away) says so in one line and exits with 1; --version still answers there.
set -u
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/runtime" && chmod 700 "$scratch/runtime"
status=0

run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" \
        XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" "$@" "$program" \
        >"$scratch/out" 2>"$scratch/err"
}

check() {
    local name=$1 code=$2
    local expected="brantle: 需要图形会话（X11 或 Wayland）才能运行。"
    if [ "$code" -ne 1 ]; then echo "$name: exit status $code, expected 1"; status=1; fi
    if [ "$(wc -l <"$scratch/err")" -ne 1 ] || [ "$(cat "$scratch/err")" != "$expected" ]; then
        echo "$name: standard error is not the one line:"; cat "$scratch/err"; status=1
    fi
    if [ -s "$scratch/out" ]; then echo "$name: wrote to standard output"; status=1; fi
}

run; check "no display at all" $?
# A display number nobody serves.
run DISPLAY=:87; check "a display that is not there" $?
run WAYLAND_DISPLAY=wayland-87 QT_QPA_PLATFORM=wayland; check "a Wayland display that is not there" $?

if ! env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version >"$scratch/out" 2>&1 || ! grep -q '^brantle ' "$scratch/out"; then
    echo "--version needs no display"; status=1
fi
exit $status
