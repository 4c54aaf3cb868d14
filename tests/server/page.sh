# shellcheck shell=bash
# The commands of ostravel-server(8), as printed, for the tests that run them: each block between
# the page's '.\" run: NAME' and '.\" end' lines.

# page_block PAGE NAME: the commands of block NAME in the page's source text PAGE, with groff's
# \- and \e read as - and \. The page names the command by its installed path: it runs
# OSTRAVEL_SERVER_COMMAND instead (the checkout's or the unpacked package's; unset, the installed
# one). Run by another user than root, the commands given as root run as that user.
page_block() {
    local commands
    commands=$(sed -n "/^\\.\\\\\" run: $2\$/,/^\\.\\\\\" end\$/{/^\\.\\\\\"/d;p}" <<<"$1" | sed -e 's/\\-/-/g' -e 's/\\e/\\/g')
    commands=${commands//\/usr\/sbin\/ostravel-server/${OSTRAVEL_SERVER_COMMAND:-/usr/sbin/ostravel-server}}
    [[ $(id -u) -eq 0 ]] || commands=${commands//runuser -u postgres -- /}
    printf '%s\n' "$commands"
}

# run_block COMMANDS DIR PASSWORD: runs the commands with bash -e in DIR, as the superuser that
# libpq's environment names, each createuser --pwprompt answered with PASSWORD twice (without a
# terminal, setsid, it reads standard input).
run_block() {
    local n
    n=$(grep -c '^createuser .*--pwprompt' <<<"$1" || true)
    printf '%s\n' "$1" >"$2/block.sh"
    for ((i = 0; i < n; i++)); do printf '%s\n%s\n' "$3" "$3"; done |
        (cd "$2" && setsid -w bash -e "$2/block.sh")
}
