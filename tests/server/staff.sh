#!/usr/bin/env bash
# Staff from a personnel department's CSV file (ostravel-server load-staff), into a database of
# this test's own on the shared cluster: good files add and update, and report it; a bad line
# stops the load with its number and reason and nothing of the file is stored; no row is deleted.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
DB="staff_$(unique_number)"
trap 'admin_sql -d "service=admin dbname=postgres" -c "drop database if exists $DB" >/dev/null 2>&1 || true
      admin_sql -d "service=admin dbname=postgres" -c "drop role if exists ${DB}_owner, ${DB}_app" >/dev/null 2>&1 || true
      rm -rf "$TEST_TMP"' EXIT
ostravel_server install --database "$DB" >/dev/null
staff() { admin_sql -d "service=admin dbname=$DB" -F '|' -c "select rg, nome, coalesce(cargo, '-') from funcionario order by rg"; }
load() { # [OPTIONS] FILE: the command's standard output and error, then "exit N"
    local rc=0 out
    out=$(ostravel_server load-staff --database "$DB" "$@" 2>&1) || rc=$?
    printf '%s\nexit %s\n' "$out" "$rc"
}
# loaded FILE READ ADDED UPDATED UNCHANGED: what load prints for a file that loads.
loaded() { printf 'ostravel-server: %s: %s staff members read, %s added, %s updated, %s unchanged\nexit 0' "$@"; }

# ---- good files ----
# As a spreadsheet exports it: byte-order mark, semicolons, CRLF, a quoted name holding the
# delimiter and a quote, an empty role, accents, and an empty line at the end.
printf '\xef\xbb\xbfRG;Nome;Cargo\r\n4815162;Mariana Albuquerque Souto;Agente penitenciária\r\n2342108;"Lemos; José ""Zé"" Carlos";\r\n9071133;Ana Cecília Viana;Psicóloga\r\n\r\n' >"$TEST_TMP/v1.csv"
expect_equal "first file: what it did" \
    "$(loaded "$TEST_TMP/v1.csv" 3 3 0 0)" "$(load "$TEST_TMP/v1.csv")"
expect_equal "first file: the rows as written" '2342108|Lemos; José "Zé" Carlos|-
4815162|Mariana Albuquerque Souto|Agente penitenciária
9071133|Ana Cecília Viana|Psicóloga' "$(staff)"
admin_sql -d "service=admin dbname=$DB" -c "insert into localizacao (numlocaliz, nome) values (1, 'Norte');
                      insert into cela (numcela, capacidade, ehespecial, rgresponsavel, numlocaliz)
                      values (1, 2, 'N', '9071133', 1)" >/dev/null

# Commas, no mark: one name changed, one role given, one unchanged, one new; 9071133 is missing
# from it and stays (a cell may still name a staff member who has left).
printf 'rg,nome,cargo\n4815162,Mariana A. Souto,Agente penitenciária\n2342108,"Lemos; José ""Zé"" Carlos",Chefe de segurança\n1234567,Paulo Reis,Motorista\n' >"$TEST_TMP/v2.csv"
expect_equal "second file: what it did" \
    "$(loaded "$TEST_TMP/v2.csv" 3 1 2 0)" "$(load "$TEST_TMP/v2.csv")"
expect_equal "second file: updated, added, none deleted" '1234567|Paulo Reis|Motorista
2342108|Lemos; José "Zé" Carlos|Chefe de segurança
4815162|Mariana A. Souto|Agente penitenciária
9071133|Ana Cecília Viana|Psicóloga' "$(staff)"
expect_equal "the cell of the one who left still names her" 9071133 \
    "$(admin_sql -d "service=admin dbname=$DB" -c "select rgresponsavel from cela")"
expect_equal "the same file again changes nothing" \
    "$(loaded "$TEST_TMP/v2.csv" 3 0 0 3)" "$(load "$TEST_TMP/v2.csv")"

# The header names the columns, in any order and spelling: a file whose name comes first, with
# a trailing separator on every line (a spreadsheet's empty last column), a row of separators
# only, blanks around a name, in Windows-1252 given with --encoding.
printf 'Nome;R.G.;Função;\r\n  Ana Cecília Viana ;9071133;Psicóloga chefe;\r\n;;;\r\nPaulo Reis;1234567;Motorista;\r\n' |
    iconv -f UTF-8 -t WINDOWS-1252 >"$TEST_TMP/v3.csv"
out=$(load "$TEST_TMP/v3.csv")
[[ "$out" == *"$TEST_TMP/v3.csv:1: not UTF-8 text: give the file's encoding with --encoding"*"exit 1" ]] ||
    fail "a Windows-1252 file without --encoding: $out"
expect_equal "the same file with --encoding WINDOWS-1252" \
    "$(loaded "$TEST_TMP/v3.csv" 2 0 1 1)" "$(load --encoding WINDOWS-1252 "$TEST_TMP/v3.csv")"
expect_equal "an unknown encoding" "ostravel-server: load-staff failed, nothing changed: --encoding KLINGON: an encoding this system does not know (iconv -l lists the names, for example WINDOWS-1252 or ISO-8859-1)
exit 1" "$(load --encoding KLINGON "$TEST_TMP/v3.csv")"
# Without a role column the roles stored stay.
printf 'nome completo,rg\nMariana Albuquerque Souto,4815162\n' >"$TEST_TMP/v4.csv"
expect_equal "a file of names alone: what it did" \
    "$(loaded "$TEST_TMP/v4.csv" 1 0 1 0)" "$(load "$TEST_TMP/v4.csv")"
expect_equal "each column read from its header: names and roles where they belong" '1234567|Paulo Reis|Motorista
2342108|Lemos; José "Zé" Carlos|Chefe de segurança
4815162|Mariana Albuquerque Souto|Agente penitenciária
9071133|Ana Cecília Viana|Psicóloga chefe' "$(staff)"

# Names and RGs are stored in normalisation form C, however their accents were typed.
printf 'RG;Nome;Cargo\nE\xcc\x812;Jose\xcc\x81 Ma\xcc\x81rio;Te\xcc\x81cnico\n' >"$TEST_TMP/v5.csv"
expect_equal "a file with combining accents: what it did" \
    "$(loaded "$TEST_TMP/v5.csv" 1 1 0 0)" "$(load "$TEST_TMP/v5.csv")"
expect_equal "stored in form C" "É2|José Mário|Técnico|t" \
    "$(admin_sql -d "service=admin dbname=$DB" -F '|' -c "select rg, nome, cargo, rg || nome || cargo is nfc normalized from funcionario where rg = 'É2'")"
admin_sql -d "service=admin dbname=$DB" -c "delete from funcionario where rg = 'É2'" >/dev/null

# ---- bad lines: the load stops at the first, naming it, and stores nothing ----
before=$(staff)
long() { printf "%${1}s" '' | tr ' ' "$2"; }
while IFS='|' read -r what body reason; do
    printf 'RG;Nome;Cargo\n5550001;Nova Pessoa;Agente\n%b\n7770001;Outra Pessoa;Agente\n' "$body" >"$TEST_TMP/bad.csv"
    reason=$(printf '%b' "$reason")
    expect_equal "bad line: $what" "ostravel-server: load-staff failed, nothing changed: $TEST_TMP/bad.csv:3: $reason
exit 1" "$(load "$TEST_TMP/bad.csv")"
done <<EOF
empty RG|;Sem RG;Agente|the RG is empty
RG with a blank at its start| 5550002;Espaço;Agente|the RG ' 5550002' has blanks at its start or end
RG with a blank at its end|5550002 ;Espaço;Agente|the RG '5550002 ' has blanks at its start or end
RG with a no-break space at its end|5550002\xc2\xa0;Espaço;Agente|the RG '5550002\xc2\xa0' has blanks at its start or end
RG with a zero-width space inside|555\xe2\x80\x8b0002;Espaço;Agente|the RG '555\xe2\x80\x8b0002' holds the character U+200B (a format character, which does not show)
RG F6 with a Hangul filler|F6\xe3\x85\xa4;Espaço;Agente|the RG 'F6\xe3\x85\xa4' holds the character U+3164 (of another script than Latin)
RG with a Cyrillic letter|5550\xd0\xb0;Espaço;Agente|the RG '5550\xd0\xb0' holds the character U+0430 (of another script than Latin)
RG with a fullwidth letter|5550\xef\xbd\x81;Espaço;Agente|the RG '5550\xef\xbd\x81' holds the character U+FF41 (a variant of 'a')
RG with a direction mark|5550\xd8\x9c2;Espaço;Agente|the RG '5550\xd8\x9c2' holds the character U+061C (a format character, which does not show)
RG with a combining grapheme joiner|5550\xcd\x8f2;Espaço;Agente|the RG '5550\xcd\x8f2' holds the character U+034F (a mark that combines with the character before it)
RG with a slash|5550/2;Espaço;Agente|the RG '5550/2' holds the character U+002F (only Latin letters, digits, the plain space, '.', '-' and '_')
a NUL in a name|5550002;Nova\x00 Pessoa;Agente|the control character U+0000, which no field takes
an escape in an RG|555\x1b0002;Espaço;Agente|the control character U+001B, which no field takes
RG given twice in the file|5550001;De Novo;Agente|the RG '5550001' is already on line 2
too few columns|5550002;Só Nome|2 columns, 3 expected (as the header line names them)
too many columns|5550002;Nome;Cargo;Extra|4 columns, 3 expected (as the header line names them)
empty name|5550002;;Agente|the name is empty
a name of blanks|5550002;  ;Agente|the name is empty
a name with a line break|5550002;"Carla\r\nSilva";Agente|the nome 'Carla\\\\r\\\\nSilva' holds a line break, a tab or another control character
a name with a tab|5550002;Carla\tSilva;Agente|the nome 'Carla\\\\tSilva' holds a line break, a tab or another control character
a role with a line break|5550002;Carla Silva;"Agente\nChefe"|the cargo 'Agente\\\\nChefe' holds a line break, a tab or another control character
RG too long|$(long 21 9);Nome;Agente|the rg has 21 characters, at most 20 allowed
name too long|5550002;$(long 101 a);Agente|the nome has 101 characters, at most 100 allowed
role too long|5550002;Nome;$(long 51 b)|the cargo has 51 characters, at most 50 allowed
not UTF-8|5550002;Jos\xe9;Agente|not UTF-8 text: give the file's encoding with --encoding (a name iconv -l lists, for example --encoding WINDOWS-1252 for a spreadsheet's export on Windows)
an open quote|5550002;"Nome;Agente|bad quoting: unexpected end of data
EOF
expect_equal "no bad file stored a row" "$before" "$(staff)"
EXPECTED="expected: a header line that names the RG and the name (and the role, if there is one) in any order, separated by commas, semicolons or tabs, for example RG;Nome;Cargo"
while IFS='|' read -r what content reason; do
    printf '%b' "$content" >"$TEST_TMP/bad.csv"
    expect_equal "bad file: $what" "ostravel-server: load-staff failed, nothing changed: $TEST_TMP/bad.csv$reason
exit 1" "$(load "$TEST_TMP/bad.csv")"
done <<EOF
empty||: empty file (a header line and one line per staff member expected)
no header line: the first staff member read as one|99.999.999-1;Primeira Pessoa;Agente\n88.888.888-8;Segunda Pessoa;Agente\n|:1: the header line "99.999.999-1;Primeira Pessoa;Agente" names no column for the RG and the name; $EXPECTED
a header without the name|RG;Cargo\n1;Agente\n|:1: the header line "RG;Cargo" names no column for the name; $EXPECTED
a header with a column it does not know|RG;Nome;Setor\n1;Ana;Norte\n|:1: the header line "RG;Nome;Setor" names a column "Setor" that is none of the RG, the name and the role, or names one twice; $EXPECTED
a header naming the RG twice|RG;Nome;rg\n1;Ana;2\n|:1: the header line "RG;Nome;rg" names a column "rg" that is none of the RG, the name and the role, or names one twice; $EXPECTED
a value under a column the header does not name|RG;Nome;Cargo;\n1;Ana;Agente;x\n|:2: a value in column 4, which the header line names not
EOF
# A NUL in the last field of the last line (no line break after it), a control character on a line
# before other bad ones, and in the header line: each named with its line.
while IFS='|' read -r what content reason; do
    printf '%b' "$content" >"$TEST_TMP/bad.csv"
    expect_equal "control character: $what" "ostravel-server: load-staff failed, nothing changed: $TEST_TMP/bad.csv:$reason
exit 1" "$(load "$TEST_TMP/bad.csv")"
done <<EOF
a NUL in the last field of the last line|RG;Nome;Cargo\n5550001;Nova Pessoa;Agente\n7770001;Outra Pessoa;Agen\x00te|3: the control character U+0000, which no field takes
a bell on line 2 before a bad line 3|RG;Nome;Cargo\n5550001;Nova\x07 Pessoa;Agente\n;Sem RG;Agente\n|2: the control character U+0007, which no field takes
a bad line 2 before a NUL on line 3|RG;Nome;Cargo\n;Sem RG;Agente\n7770001;Outra\x00;Agente\n|2: the RG is empty
a NUL in a quoted name, on the second of its lines|RG;Nome;Cargo\n5550001;"Nova\nPes\x00soa";Agente\n|3: the control character U+0000, which no field takes
a NUL in the header line|RG;Nome;Cargo\x00\n5550001;Nova Pessoa;Agente\n|1: the control character U+0000, which no field takes
EOF
# An RG is one however its accent was typed: the same RG precomposed and decomposed is given twice.
printf 'RG;Nome;Cargo\n\xc3\x891;Nova Pessoa;Agente\nE\xcc\x811;Outra Pessoa;Agente\n' >"$TEST_TMP/bad.csv"
expect_equal "an RG precomposed, then decomposed" "ostravel-server: load-staff failed, nothing changed: $TEST_TMP/bad.csv:3: the RG 'É1' is already on line 2
exit 1" "$(load "$TEST_TMP/bad.csv")"
expect_equal "a file that is not there" "ostravel-server: load-staff failed, nothing changed: $TEST_TMP/none.csv: No such file or directory
exit 1" "$(load "$TEST_TMP/none.csv")"
expect_equal "still no row stored" "$before" "$(staff)"
finish
