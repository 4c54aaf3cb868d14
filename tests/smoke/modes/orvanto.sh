# shellcheck shell=bash
# Orvanto: a location registered, and a long pasted text's error box on the screen. Sourced by
# smoke.sh, whose helpers (lib/) it uses.

# A long text pasted into the cell number (doubled by copy and paste until it is 11,264
# characters of words): its error box, caption, frame and all, lies inside the screen.
long_message_box() {
    open_form alt+c '^Cadastro de Celas'
    type_text "1234 56789 " # the focus starts in the number
    for ((n = 0; n < 10; n++)); do
        xdotool key ctrl+a ctrl+c End ctrl+v
    done
    xdotool key alt+c
    local box
    box=$(wait_window '^Orvanto$')
    activate "$box"
    # The client area from xwininfo (xdotool's geometry adds the frame's offset once more), the
    # frame around it from the window manager.
    local info X Y WIDTH HEIGHT left right top bottom screen_w screen_h
    info=$(xwininfo -id "$box")
    X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
    IFS=', ' read -r left right top bottom < <(xprop -id "$box" _NET_FRAME_EXTENTS | sed 's/.*= //')
    read -r screen_w screen_h < <(xdotool getdisplaygeometry)
    ((Y - top >= 0 && Y + HEIGHT + bottom <= screen_h && X - left >= 0 && X + WIDTH + right <= screen_w)) ||
        fail "the long message's box ($WIDTH x $HEIGHT at $X,$Y, frame $left $right $top $bottom) leaves the screen ($screen_w x $screen_h)"
    xdotool key Return
    for ((i = 0; i < WAIT_SECONDS * 10; i++)); do
        xsession_windows '^Orvanto$' >/dev/null || break
        sleep 0.1
    done
    xsession_windows '^Orvanto$' >/dev/null && fail "the long message's box did not close on Enter"
    activate "$FORM"
    xdotool key ctrl+a BackSpace # the fields keep their text between showings: empty it again
    close_form '^Cadastro de Celas'
}

start_orvanto
register_location "$(unique_number)" "Ala Smoke ç"
long_message_box
close_orvanto
