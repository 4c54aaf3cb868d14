# shellcheck shell=bash
# xsession.sh: the X session in which the smoke tests, the package test and the benchmarks drive
# the real programs from outside. Sourced (bash).
#
#   xsession_start DIR   Xvfb (1280x1024, or XSESSION_SCREEN such as 800x600x24; no key repeat), openbox, the Brazilian keyboard layout
#                        and a session bus of the session's own; their logs go into DIR. Exports
#                        DISPLAY and DBUS_SESSION_BUS_ADDRESS and unsets QT_QPA_PLATFORM. Returns 1
#                        with the reason on standard error when a piece does not start.
#   xsession_stop        ends them, the last started first, and waits for each.
#   xsession_leftovers DIR   the process ids that still carry the session's mark.
#
# Every process started inside the session (the programs, and what they start in turn, such as a
# bus daemon Qt launches when it finds no session bus) inherits OSTRAVEL_XSESSION=DIR in its
# environment: that is how xsession_leftovers finds what outlived the session.

XSESSION_PIDS=()
XSESSION_WAIT_SECONDS=60

# xsession_wait_file FILE: true once FILE is not empty, false after the wait.
xsession_wait_file() {
    local i
    for ((i = 0; i < XSESSION_WAIT_SECONDS * 10; i++)); do
        [[ -s "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}

xsession_start() {
    local dir="$1" i openbox_pid="" ready=0
    export OSTRAVEL_XSESSION="$dir"
    # The files the display and the bus address are announced in are emptied here, before the
    # programs that write them start: in a folder used before, the old address would be read
    # before the new program's shell had opened (and emptied) its file.
    : >"$dir/display"
    : >"$dir/bus"
    # -r: no key repeat. Keys are pressed and released in turn; under load the release may come
    # after the server's repeat delay (660 ms), and the key would be typed twice.
    Xvfb -displayfd 3 -screen 0 "${XSESSION_SCREEN:-1280x1024x24}" -nolisten tcp -r 3>"$dir/display" \
        2>"$dir/xvfb.log" &
    XSESSION_PIDS+=($!)
    xsession_wait_file "$dir/display" || {
        echo "Xvfb did not start: $(cat "$dir/xvfb.log")" >&2
        return 1
    }
    DISPLAY=":$(head -n 1 "$dir/display")"
    export DISPLAY

    # While other X servers start on the machine, a client that connects just after the display
    # was announced is at times refused ("Failed to open the display"), and openbox then exits at
    # once: it is started again as long as it exits before it manages the screen. openbox is
    # ready when it has set the current desktop on the root window.
    for ((i = 0; i < XSESSION_WAIT_SECONDS * 10; i++)); do
        if [[ -z "$openbox_pid" ]] || ! kill -0 "$openbox_pid" 2>/dev/null; then
            openbox >>"$dir/openbox.log" 2>&1 &
            openbox_pid=$!
            XSESSION_PIDS+=("$openbox_pid")
        fi
        if xdotool get_desktop >/dev/null 2>&1 && kill -0 "$openbox_pid" 2>/dev/null; then
            ready=1
            break
        fi
        sleep 0.1
    done
    ((ready)) || {
        echo "openbox did not start: $(cat "$dir/openbox.log")" >&2
        return 1
    }

    # The Brazilian layout has "ç" on a key of its own. xdotool types a character that no key
    # carries by remapping a key for a moment, and a busy program may read that key after the
    # mapping has been put back: so the texts typed in the session use only the layout's keys.
    setxkbmap -layout br || {
        echo "setxkbmap could not set the Brazilian keyboard layout" >&2
        return 1
    }

    # The session bus. Without one, a Qt program's first D-Bus call (its accessibility bridge
    # makes one at the first widget text) waits for `dbus-launch --autolaunch`, and the bus
    # daemon that starts outlives the program.
    dbus-daemon --session --nofork --print-address=3 3>"$dir/bus" >"$dir/dbus.log" 2>&1 &
    XSESSION_PIDS+=($!)
    xsession_wait_file "$dir/bus" || {
        echo "dbus-daemon did not start: $(cat "$dir/dbus.log")" >&2
        return 1
    }
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus")
    export DBUS_SESSION_BUS_ADDRESS
    unset QT_QPA_PLATFORM # the real X server
}

xsession_stop() {
    local i
    for ((i = ${#XSESSION_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${XSESSION_PIDS[i]}" 2>/dev/null || true
        wait "${XSESSION_PIDS[i]}" 2>/dev/null || true
    done
    XSESSION_PIDS=()
}

xsession_leftovers() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [[ "$pid" != "$$" && "$pid" != "${BASHPID:-$$}" ]] || continue
        grep -qzxF "OSTRAVEL_XSESSION=$1" "$environ" 2>/dev/null && echo "$pid"
    done
    return 0
}

# xsession_windows NAME-REGEX: the ids of the visible windows of that name, a line each; returns 1
# when there is none. A window destroyed while xdotool walks the window tree ends its search with
# an X error (BadWindow) and no answer: that search is made again.
xsession_windows() {
    local out try
    for ((try = 0; try < 50; try++)); do
        if out=$(xdotool search --onlyvisible --name "$1" 2>&1); then
            grep -E '^[0-9]+$' <<<"$out"
            return 0
        fi
        [[ "$out" == *"X Error"* ]] || return 1
    done
    return 1
}
