#!/usr/bin/env bash
# Runs a command inside a private headless desktop session with accessibility on: Xvfb on a
# free display, a session bus of its own, the accessibility bus launcher and the registry.
# Everything started here is stopped by process id when the command ends, also when it fails
# or the script is interrupted. The command sees only DISPLAY and DBUS_SESSION_BUS_ADDRESS
# (and an X11 session type); its exit status is the script's.
#
#   scripts/headless-session.sh COMMAND [ARGUMENTS...]
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/brantle-session.XXXXXX")
started=()  # process ids, in start order

# Direct children of a process, from /proc (ps may be missing in a minimal system).
children_of() {
    local stat pid rest fields
    for stat in /proc/[0-9]*/stat; do
        rest=$(cat "$stat" 2>/dev/null) || continue
        pid=${stat#/proc/}
        pid=${pid%/stat}
        # The command name may hold spaces: fields are counted after its closing parenthesis.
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
        # The launcher's child is the accessibility bus's own dbus-daemon.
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
    echo "headless-session: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# Waits up to five seconds for a command to succeed.
wait_for() {
    local attempt
    for attempt in $(seq 1 100); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

has_owner() {  # BUS-ADDRESS NAME
    dbus-send --bus="$1" --print-reply=literal --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner "string:$2" 2>/dev/null | grep -q true
}

unset WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS DISPLAY
export XDG_SESSION_TYPE=x11

# 1. Xvfb picks a free display itself and tells its number; no race with other sessions.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
started+=($!)
wait_for grep -q '[0-9]' "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(tr -d '[:space:]' < "$work/display")"
wait_for xdpyinfo || fail "Xvfb on $DISPLAY does not answer"

# 2. A private session bus. With HEADLESS_SESSION_ACCESSIBILITY=off it starts no service on
# demand and the accessibility bus is left to the command (a desktop without one, or with one
# that restarts).
if [ "${HEADLESS_SESSION_ACCESSIBILITY:-on}" = off ]; then
    cat > "$work/session.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    bus_config=(--config-file="$work/session.conf")
else
    bus_config=(--session)
fi
dbus-daemon "${bus_config[@]}" --nofork --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
started+=($!)
wait_for grep -q 'unix:' "$work/bus" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")

if [ "${HEADLESS_SESSION_ACCESSIBILITY:-on}" = off ]; then
    "$@" &
    started+=($!)
    wait "$!"
    exit $?
fi

# 3. The accessibility bus launcher, started here so it stays our child; nothing may ask for
# org.a11y.Bus before it owns the name, or D-Bus starts a second, orphaned one.
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$work/launcher.log" 2>&1 &
started+=($!)
wait_for has_owner "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus ||
    fail "the accessibility bus launcher did not start"

# 4. The registry on the accessibility bus.
a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress 2>/dev/null | tr -d '[:space:]')
[ -n "$a11y" ] || fail "no accessibility bus address"
AT_SPI_BUS_ADDRESS=$a11y /usr/libexec/at-spi2-registryd >"$work/registry.log" 2>&1 &
started+=($!)
wait_for has_owner "$a11y" org.a11y.atspi.Registry || fail "the registry did not start"

# The command runs in the background so that a signal to this script is handled at once.
"$@" &
started+=($!)
wait "$!"
