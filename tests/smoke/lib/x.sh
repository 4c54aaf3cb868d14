# shellcheck shell=bash
# The X helpers of the smoke tests: windows found by name, the keyboard given through the window
# manager, message boxes answered, the selections and the clipboard, window geometry. Sourced by
# smoke.sh (after its X session started: DISPLAY, TMP, STARTED and fail are its own).

# wait_window NAME-REGEX: the id of the visible window whose name matches.
wait_window() {
    local id deadline=$((SECONDS + WAIT_SECONDS))
    until id=$(xsession_windows "$1" | head -n 1) && [[ -n "$id" ]]; do
        ((SECONDS < deadline)) || fail "no window named '$1'"
        sleep 0.1
    done
    echo "$id"
}

# activate WINDOW: gives it the keyboard through the window manager, and waits until it keeps
# it. A program asks for its own window's activation when one of its windows closes or opens,
# and under load that request may reach the window manager after ours: so the focus must stay
# on WINDOW for a few polls in a row, else it is activated again.
activate() {
    local tries steady
    for ((tries = 0; tries < WAIT_SECONDS * 2; tries++)); do
        timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowactivate "$1" || true
        for ((steady = 0; steady < 10; steady++)); do
            [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" &&
                "$(xdotool getwindowfocus -f 2>/dev/null)" == "$1" ]] || break
            sleep 0.05
        done
        [[ $steady -eq 10 ]] && return 0
        [[ -n "${2:-}" ]] && ! xdotool getwindowname "$1" >/dev/null 2>&1 && return 2
        sleep 0.1
    done
    fail "window $1 did not keep the keyboard"
}

# answer_box TITLE: waits for the plain message box and presses Enter on it. A window of that
# title gone before it took the keyboard is passed over for the next one (activate WINDOW gone:
# returns 2 when the window no longer exists); the note shown while a slow call waits for the
# server has a title of its own.
answer_box() {
    local box rc tries
    for ((tries = 0; tries < WAIT_SECONDS * 10; tries++)); do
        box=$(wait_window "^$1\$")
        rc=0
        activate "$box" gone || rc=$?
        [[ $rc -eq 2 ]] || break
    done
    [[ $rc -ne 2 ]] || fail "no window named '$1' stayed to take the keyboard"
    xdotool key Return
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        xsession_windows "^$1\$" >/dev/null || return 0
        sleep 0.1
    done
    fail "the box '$1' did not close on Enter"
}

# wait_exit PID NAME: the exit code must be 0.
wait_exit() {
    local rc=0
    timeout "$WAIT_SECONDS" tail --pid="$1" -f /dev/null || fail "$2 did not end"
    wait "$1" || rc=$?
    [[ $rc -eq 0 ]] || fail "$2 ended with exit code $rc"
}

# type_text TEXT: typed key by key, as a user would.
type_text() {
    LC_ALL=C.UTF-8 xdotool type --delay 30 "$1"
}

# set_selection TEXT: TEXT becomes the X11 primary selection, held by xsel (which ends by itself
# when another program takes the selection).
set_selection() {
    printf '%s' "$1" | xsel --primary --input --nodetach &
    STARTED+=($!)
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        [[ "$(timeout 5 xsel --primary --output)" == "$1" ]] && return 0
        sleep 0.1
    done
    fail "xsel did not take the primary selection"
}

# middle_click X Y: the middle button at the form's client coordinates: pastes the primary
# selection where the click puts the cursor. middle_click_at WINDOW X Y: the same in WINDOW.
middle_click() {
    middle_click_at "$FORM" "$1" "$2"
}

middle_click_at() {
    xdotool mousemove --window "$1" "$2" "$3" click 2
}

# on_screen WINDOW WHAT: the window with its frame (title bar, borders) lies on the screen.
on_screen() {
    local info screen x y w h
    screen=$(xwininfo -root | awk '/^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print w, h}')
    info=$(xwininfo -frame -id "$1")
    x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    w=$(awk '/^  Width:/ {print $2}' <<<"$info")
    h=$(awk '/^  Height:/ {print $2}' <<<"$info")
    read -r sw sh <<<"$screen"
    ((x >= 0 && y >= 0 && x + w <= sw && y + h <= sh)) ||
        fail "$2 at $x,$y (${w}x$h with its frame) is not on the ${sw}x$sh screen"
}

# set_clipboard TEXT: TEXT becomes the X clipboard, owned by xclip (another program, as a
# spreadsheet would be).
set_clipboard() {
    printf '%s' "$1" | xclip -selection clipboard -quiet -in >/dev/null 2>&1 &
    STARTED+=($!)
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        # (the x keeps a closing line break from the command substitution)
        [[ "$(timeout 5 xclip -selection clipboard -out 2>/dev/null && echo x)" == "${1}x" ]] && return 0
        sleep 0.1
    done
    fail "xclip did not take the clipboard"
}

# window_class_is WINDOW CLASS: the class part of WM_CLASS, which a menu entry's StartupWMClass
# must name.
window_class_is() {
    local class
    class=$(xprop -id "$1" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
    [[ "$class" == "$2" ]] || fail "the window's class is '$class', not '$2'"
}

# window_has_icon WINDOW: the window carries a 48x48 icon (_NET_WM_ICON), the package's.
window_has_icon() {
    xprop -id "$1" _NET_WM_ICON >"$TMP/icon" 2>&1 || true
    grep -q 'Icon (48 x 48)' "$TMP/icon" || fail "the window has no 48x48 icon: $(head -c 200 "$TMP/icon")"
}

# The AT-SPI registry on the test's session bus; the programs started afterwards expose their
# windows there.
start_accessibility() {
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$TMP/atspi.log" 2>&1 &
    STARTED+=($!)
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
