# shellcheck shell=bash
# Quelbrin: users registered, keys that press nothing, the program started again. Sourced by
# smoke.sh, whose helpers (lib/) it uses.

# Neither Esc nor Enter closes the main window (which would end the program) or presses a button.
keys_press_nothing() {
    activate "$USER_FORM"
    local key
    for key in Escape Return Escape; do
        xdotool key "$key"
    done
    # A round trip through the program: a further key that it must handle (Tab) and the window
    # still there and active afterwards.
    xdotool key Tab
    activate "$USER_FORM"
    kill -0 "$QUELBRIN_PID" 2>/dev/null || fail "Quelbrin ended on Esc or Enter"
    # A pressed button would have opened a message box: the form must be the only window.
    local windows
    windows=$(xdotool search --onlyvisible --pid "$QUELBRIN_PID" 2>/dev/null | sort -u)
    [[ "$windows" == "$USER_FORM" ]] || fail "Esc or Enter opened a window: $windows"
}

start_quelbrin
register_user "smoke$(unique_number)" "Graça Smoke" "pw ç1"
register_user "smoke$(unique_number)" "Ana Smoke" "outra" again
keys_press_nothing
close_quelbrin
start_quelbrin
register_user "smoke$(unique_number)" "Rui Smoke" "pw" # a new program: focus in the login
close_quelbrin alt+s                                   # "&Sair"
