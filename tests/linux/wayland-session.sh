#!/usr/bin/env bash
# Runs a command inside a private headless Wayland session with accessibility on: its own
# runtime folder and session bus, the accessibility bus launcher and registry, and sway on
# wlroots' headless backend (no GPU, no input devices, no X server). Everything started here is
# stopped by process id when the command ends. The command sees WAYLAND_DISPLAY (an absolute
# path, so it works whatever XDG_RUNTIME_DIR a test gives its children), SWAYSOCK,
# DBUS_SESSION_BUS_ADDRESS and a Wayland session type; its exit status is the script's.
#
# sway refuses to run as root. Started as root, the script runs itself in a user namespace
# where it is an ordinary user (unshare from util-linux).
#
#   tests/linux/wayland-session.sh COMMAND [ARGUMENTS...]
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
    exit 2
fi

if [ "$(id -u)" -eq 0 ]; then
    # A user namespace of its own, where this process is user 1000: sway starts, and the
    # files root may read stay readable (outside the namespace it is still root).
    exec unshare --user --map-user=1000 --map-group=1000 env -u XDG_RUNTIME_DIR "$0" "$@"
fi

for tool in sway swaymsg wtype dbus-daemon /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "wayland-session: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/brantle-wayland.XXXXXX")
started=()

children_of() {
    local stat pid rest fields
    for stat in /proc/[0-9]*/stat; do
        read -r rest 2>/dev/null < "$stat" || continue
        pid=${stat#/proc/}
        pid=${pid%/stat}
        rest=${rest##*) }
        read -r -a fields <<< "$rest"
        [ "${fields[1]:-}" = "$1" ] && echo "$pid"
    done
    return 0
}

stop_pid() {
    local pid=$1 waited
    kill -TERM "$pid" 2>/dev/null || return 0
    for waited in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
}

cleanup() {
    local index pid child
    trap - EXIT INT TERM
    for ((index = ${#started[@]} - 1; index >= 0; index--)); do
        pid=${started[index]}
        for child in $(children_of "$pid"); do stop_pid "$child"; done
        stop_pid "$pid"
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "wayland-session: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

wait_for() {
    local attempt
    for attempt in $(seq 1 200); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

has_owner() {  # BUS-ADDRESS NAME
    dbus-send --bus="$1" --print-reply=literal --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q true
}

unset WAYLAND_DISPLAY DISPLAY AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS SWAYSOCK
export XDG_SESSION_TYPE=wayland
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
started+=($!)
wait_for grep -q 'unix:' "$work/bus" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")

/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$work/launcher.log" 2>&1 &
started+=($!)
wait_for has_owner "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus || fail "the accessibility bus launcher did not start"
a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress 2>/dev/null | tr -d '[:space:]')
[ -n "$a11y" ] || fail "no accessibility bus address"
AT_SPI_BUS_ADDRESS=$a11y /usr/libexec/at-spi2-registryd >"$work/registry.log" 2>&1 &
started+=($!)
wait_for has_owner "$a11y" org.a11y.atspi.Registry || fail "the registry did not start"

# No GPU and no input devices: pixman draws, and the tests' virtual keyboards are the seat's.
printf 'xwayland disable\noutput HEADLESS-1 resolution 1280x800\ndefault_border none\n' > "$work/sway.conf"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --config "$work/sway.conf" >"$work/sway.log" 2>&1 &
started+=($!)
wait_for compgen -G "$XDG_RUNTIME_DIR/wayland-*[0-9]" || fail "sway did not start"
display=$(compgen -G "$XDG_RUNTIME_DIR/wayland-*[0-9]" | head -n 1)
export WAYLAND_DISPLAY=$display
wait_for compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" || fail "sway's control socket is missing"
export SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n 1)
wait_for swaymsg -t get_outputs || fail "sway does not answer"

"$@" &
started+=($!)
wait "$!"
