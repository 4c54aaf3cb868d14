#!/usr/bin/env bash
# files.sh PACKAGE_DIR VERSION: what the package holds, its menu entries, manual pages and lintian.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
readonly VERSION="$2"

# ---- the name, version and dependencies ----
[[ "$(basename "$DEB")" == "ostravel_${VERSION}_$(dpkg --print-architecture).deb" ]] ||
    fail "the package is named $(basename "$DEB")"
[[ "$(dpkg-deb -f "$DEB" Version)" == "$VERSION" ]] || fail "version $(dpkg-deb -f "$DEB" Version)"
depends=$(dpkg-deb -f "$DEB" Depends)
for d in odbc-postgresql unixodbc libqt6widgets6 libodbc2 libc6; do
    [[ ", $depends," == *", $d"[\ ,]* ]] || fail "Depends has no $d: $depends"
done

# ---- what is in it, and nothing of the tests or benchmarks ----
for f in usr/bin/Orvanto usr/bin/Quelbrin usr/bin/ostravel-dsn \
    usr/share/applications/example.ostravel.Orvanto.desktop \
    usr/share/applications/example.ostravel.Quelbrin.desktop \
    usr/share/metainfo/example.ostravel.Orvanto.metainfo.xml \
    usr/share/metainfo/example.ostravel.Quelbrin.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/ostravel.svg usr/share/icons/hicolor/48x48/apps/ostravel.png \
    usr/share/man/man1/Orvanto.1.gz usr/share/man/man1/Quelbrin.1.gz \
    usr/share/man/man1/ostravel-dsn.1.gz usr/share/ostravel/odbc.ini.template \
    usr/share/doc/ostravel/copyright; do
    [[ -f "$ROOT/$f" ]] || fail "the package has no /$f"
done
# The server side is the package ostravel-server's.
server=$(dpkg-deb -c "$DEB" | awk '{ print $6 }' | grep -E 'server|\.sql$' || true)
[[ -z "$server" ]] || fail "server files in the programs' package: $server"
extra=$(dpkg-deb -c "$DEB" | awk '{ print $6 }' | grep -Ei 'test|bench|fuzz|demo|gtest' || true)
[[ -z "$extra" ]] || fail "test or benchmark files in the package: $extra"
for p in Orvanto Quelbrin ostravel-dsn; do
    kind=$(file -b "$ROOT/usr/bin/$p")
    [[ "$kind" == "ELF 64-bit "*", stripped"* ]] || fail "/usr/bin/$p is not a stripped program: $kind"
done
/usr/bin/python3 -c 'import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); assert d.documentElement.tagName == "svg"' \
    "$ROOT/usr/share/icons/hicolor/scalable/apps/ostravel.svg" || fail "the icon is no SVG"
kind=$(file -b "$ROOT/usr/share/icons/hicolor/48x48/apps/ostravel.png")
[[ "$kind" == "PNG image data, 48 x 48, "* ]] || fail "the 48x48 icon is $kind"

# ---- the menu entries ----
# Named in reverse DNS as the programs name their desktop file, each with its AppStream metadata.
for program in Orvanto Quelbrin; do
    file="example.ostravel.$program.desktop"
    out=$(desktop-file-validate "$ROOT/usr/share/applications/$file" 2>&1) ||
        fail "desktop-file-validate $file: $out"
    [[ -z "$out" ]] || fail "desktop-file-validate $file says: $out"
    [[ "$(desktop_key "$file" Exec)" == "$program" && -x "$ROOT/usr/bin/$program" ]] ||
        fail "$file does not start /usr/bin/$program"
    [[ "$(desktop_key "$file" TryExec)" == "$program" ]] || fail "$file: TryExec"
    [[ "$(desktop_key "$file" Categories)" == "Office;Database;" ]] || fail "$file: Categories"
    [[ "$(desktop_key "$file" Icon)" == ostravel ]] || fail "$file: Icon"
    [[ "$(desktop_key "$file" StartupWMClass)" == "$program" ]] || fail "$file: StartupWMClass"
    # Portuguese names: an accented word or a Portuguese one in the generic name and comment.
    desktop_key "$file" Comment | grep -q '^Cadastrar ' || fail "$file: the comment is not Portuguese"
    desktop_key "$file" GenericName | grep -q '^Cadastro' || fail "$file: the generic name"
    metainfo="$ROOT/usr/share/metainfo/example.ostravel.$program.metainfo.xml"
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
    grep -qF "<launchable type=\"desktop-id\">$file</launchable>" "$metainfo" ||
        fail "$metainfo does not launch $file"
    grep -qF "<release version=\"$VERSION\"" "$metainfo" || fail "$metainfo: no release $VERSION"
done

# ---- the manual pages render without a warning, with the package's version ----
for page in Orvanto Quelbrin ostravel-dsn; do
    gz="$ROOT/usr/share/man/man1/$page.1.gz"
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$gz" 2>&1 >/dev/null)
    [[ -z "$warnings" ]] || fail "man -l $page.1.gz warns: $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$gz" 2>/dev/null | col -b)
    [[ "$(tail -n 1 <<<"$text")" =~ ^"ostravel $VERSION"[[:space:]] ]] || fail "$page(1) footer: $(tail -n 1 <<<"$text")"
done
orvanto=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$ROOT/usr/share/man/man1/Orvanto.1.gz" 2>/dev/null | col -b)
# shellcheck disable=SC2088 # "~/.config/..." is the text the page shows, not a path to expand
for word in OSTRAVEL_CONFIG OSTRAVEL_DB_USER OSTRAVEL_DB_PASSWORD varzelia_odbc_dbgrad \
    "~/.config/ostravel/connection.ini" /etc/xdg/ostravel/connection.ini ostravel.db \
    ostravel.settings "Problemas com o Banco de Dados" QT_LOGGING_RULES; do
    grep -qF -- "$word" <<<"$orvanto" || fail "Orvanto(1) does not mention $word"
done

# ---- lintian: no error ----
out=$(lintian --fail-on error "$DEB" 2>&1) || fail "lintian: $out"
grep -q '^E: ' <<<"$out" && fail "lintian: $out"

exit $FAILED
