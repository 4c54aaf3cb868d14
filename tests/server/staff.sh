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
load() { # FILE: the command's standard output and error, then "exit N"
    local rc=0 out
    out=$(ostravel_server load-staff --database "$DB" "$1" 2>&1) || rc=$?
    printf '%s\nexit %s\n' "$out" "$rc"
}

# ---- good files ----
# As a spreadsheet exports it: byte-order mark, semicolons, CRLF, a quoted name holding the
# delimiter and a quote, an empty role, accents, and an empty line at the end.
printf '\xef\xbb\xbfRG;Nome;Cargo\r\n4815162;Mariana Albuquerque Souto;Agente penitenciária\r\n2342108;"Lemos; José ""Zé"" Carlos";\r\n9071133;Ana Cecília Viana;Psicóloga\r\n\r\n' >"$TEST_TMP/v1.csv"
expect_equal "first file: what it did" \
    "ostravel-server: $TEST_TMP/v1.csv: 3 staff members read, 3 added, 0 updated, 0 unchanged
exit 0" "$(load "$TEST_TMP/v1.csv")"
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
    "ostravel-server: $TEST_TMP/v2.csv: 3 staff members read, 1 added, 2 updated, 0 unchanged
exit 0" "$(load "$TEST_TMP/v2.csv")"
expect_equal "second file: updated, added, none deleted" '1234567|Paulo Reis|Motorista
2342108|Lemos; José "Zé" Carlos|Chefe de segurança
4815162|Mariana A. Souto|Agente penitenciária
9071133|Ana Cecília Viana|Psicóloga' "$(staff)"
expect_equal "the cell of the one who left still names her" 9071133 \
    "$(admin_sql -d "service=admin dbname=$DB" -c "select rgresponsavel from cela")"
expect_equal "the same file again changes nothing" \
    "ostravel-server: $TEST_TMP/v2.csv: 3 staff members read, 0 added, 0 updated, 3 unchanged
exit 0" "$(load "$TEST_TMP/v2.csv")"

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
RG with a zero-width space inside|555\xe2\x80\x8b0002;Espaço;Agente|the RG '555\xe2\x80\x8b0002' holds a blank or a character that does not print
RG given twice in the file|5550001;De Novo;Agente|the RG '5550001' is already on line 2
too few columns|5550002;Só Nome|2 columns, 3 expected (RG, name, role)
too many columns|5550002;Nome;Cargo;Extra|4 columns, 3 expected (RG, name, role)
empty name|5550002;;Agente|the name is empty
RG too long|$(long 21 9);Nome;Agente|the rg has 21 characters, at most 20 allowed
name too long|5550002;$(long 101 a);Agente|the nome has 101 characters, at most 100 allowed
role too long|5550002;Nome;$(long 51 b)|the cargo has 51 characters, at most 50 allowed
not UTF-8|5550002;Jos\xe9;Agente|not UTF-8 text
an open quote|5550002;"Nome;Agente|bad quoting: unexpected end of data
EOF
expect_equal "no bad file stored a row" "$before" "$(staff)"
while IFS='|' read -r what content reason; do
    printf '%b' "$content" >"$TEST_TMP/bad.csv"
    expect_equal "bad file: $what" "ostravel-server: load-staff failed, nothing changed: $TEST_TMP/bad.csv$reason
exit 1" "$(load "$TEST_TMP/bad.csv")"
done <<'EOF'
empty||: empty file (a header line and one line per staff member expected)
a header of two columns|RG;Nome\n1;A\n|:1: the header line must have three columns (RG, name, role) separated by commas or by semicolons
EOF
expect_equal "a file that is not there" "ostravel-server: load-staff failed, nothing changed: $TEST_TMP/none.csv: No such file or directory
exit 1" "$(load "$TEST_TMP/none.csv")"
expect_equal "still no row stored" "$before" "$(staff)"
finish
