#!/usr/bin/env bash
# lint.sh format|shell SOURCE_DIR: the hygiene checks over the files that git tracks (and new
# files not yet added, unless ignored).
#   format: clang-format --dry-run -Werror with the root .clang-format over the C++ files.
#   shell:  shellcheck (severity warning and above, settings in the root .shellcheckrc) over the
#           shell scripts: *.sh and every file whose first line starts bash or sh.
set -euo pipefail
readonly MODE="$1" SOURCE_DIR="$2"
cd "$SOURCE_DIR"
mapfile -t files < <(git ls-files --cached --others --exclude-standard)
[[ ${#files[@]} -gt 0 ]] || {
    echo "FAIL: no files found in $SOURCE_DIR (not a git checkout?)" >&2
    exit 1
}
checked=()
case "$MODE" in
format)
    for f in "${files[@]}"; do
        [[ -f "$f" && "$f" =~ \.(cpp|h)$ ]] && checked+=("$f")
    done
    clang-format --dry-run -Werror "${checked[@]}"
    ;;
shell)
    for f in "${files[@]}"; do
        [[ -f "$f" ]] || continue
        if [[ "$f" == *.sh ]] || head -n 1 "$f" | grep -qE '^#!.*\b(ba)?sh\b'; then
            checked+=("$f")
        fi
    done
    shellcheck --severity=warning "${checked[@]}"
    ;;
*)
    echo "usage: lint.sh format|shell SOURCE_DIR" >&2
    exit 2
    ;;
esac
echo "${#checked[@]} files checked"
