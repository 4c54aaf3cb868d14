#!/usr/bin/env bash
# Every text a form sends has the length of its form field on the server: the field's maxLength
# in the form's .ui (or the server's own limit where the field has none) is taken with exactly
# that many characters, stored as sent, and one character more is refused with the length's
# Portuguese message, storing nothing; the column holds that length. (The password reaches the
# server as its hash: the data module refuses one longer than its field.)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
FORMS="$(dirname "${BASH_SOURCE[0]}")/../../forms"

add_location_staff_cell

# ui_max FORM WIDGET: the widget's maxLength in forms/FORM.ui, empty when it has none.
ui_max() {
    /usr/bin/python3 - "$FORMS/$1.ui" "$2" <<'PY'
import sys, xml.etree.ElementTree as ET
for w in ET.parse(sys.argv[1]).iter("widget"):
    if w.get("name") == sys.argv[2]:
        n = w.find("property[@name='maxLength']/number")
        print(n.text if n is not None else "")
        break
else:
    sys.exit("no widget " + sys.argv[2] + " in " + sys.argv[1])
PY
}

# The inmate's call with @V at one position; the record's with @F at one of its four.
FICHA_ARGS=("'Primário'" "'Solteiro'" "'K@K'" "'Pais'")
DET_ARGS=("'Y@Q'" "'Nome'" "'Vulgo'" "'M'" "'1990-05-17'" "'Recife'" "'Pai'" "'Mãe'" "'2021-03-02'"
    NULL "'Resp'" "'Cond'" 70.5 1.75 "'Parda'" "'T'" "'Castanhos'" "'Preto Curto'" "'Pedreiro'" 2
    "'Sinal'" "'Nenhuma'" "$C")
inmate_call() { # ficha|detento POSITION
    local f=("${FICHA_ARGS[@]}") d=("${DET_ARGS[@]}")
    if [[ $1 == ficha ]]; then f[$2]=@V; else d[$2]=@V; fi
    local IFS=,
    echo "begin; select spcadfichapsico(${f[*]}); select spcaddetento(${d[*]}); commit;"
}
# The inmate's rows of a case: found by the record's key K@K or the inmate's RG Y@Q.
INMATE="detento d join ficha_psico f using (idficha) where (f.obs_medicas = 'K@K' or d.rg = 'Y@Q')"

# form | widget | the parameter it fills | server's limit where the field has none | the call (@V
# the text, @K a key) | the column | the rows of the case (@V the text) | the message's subject
CASES=$(
    cat <<EOF
uCadastroLocalizacao|edtNomeLocalizacao|nomelocalizp|100|select spcadlocalizacao(@K, @V)|localizacao.nome|localizacao where numlocaliz = @K|O nome da localização deve ter
uCadastroSetores|edtNomeSetor|nomep|100|select spcadsetor(@K, @V, '$L')|setor.nome|setor where numsetor = @K|O nome do setor deve ter
uCadastrarCela|cbRGResp|rgresponsavelp|20|select spcadcela(@K, 2, 'N', @V, '$L')|cela.rgresponsavel|cela where numcela = @K|O RG do responsável deve ter
uCadastrarLogin|edtLogin|login|50|select splogin(@V, 'Nome', '$HASH_ABC')|-|usuario where login = @V|O login do usuário deve ter
uCadastrarLogin|edtNome|nome||select splogin('n@K', @V, '$HASH_ABC')|usuario.nome|usuario where login = 'n@K'|O nome do usuário deve ter
uCadastrarDetento|cbEscolaridade|escolaridadep|50|$(inmate_call ficha 0)|ficha_psico.escolaridade|$INMATE and f.escolaridade = @V|A escolaridade deve ter
uCadastrarDetento|cbEstCivil|estadocivilp|50|$(inmate_call ficha 1)|ficha_psico.estado_civil|$INMATE and f.estado_civil = @V|O estado civil deve ter
uCadastrarDetento|edtObs|obs_medicasp||$(inmate_call ficha 2)|ficha_psico.obs_medicas|$INMATE and f.obs_medicas = @V|As observações médicas devem ter
uCadastrarDetento|edtRelacs|relacsp|100|$(inmate_call ficha 3)|ficha_psico.relacionamentos|$INMATE and f.relacionamentos = @V|Os relacionamentos devem ter
uCadastrarDetento|edtRGDetento|rgp||$(inmate_call detento 0)|detento.rg|$INMATE or d.rg = @V|O RG do detento deve ter
uCadastrarDetento|edtnomeDetento|nomep||$(inmate_call detento 1)|detento.nome|$INMATE and d.nome = @V|O nome do detento deve ter
uCadastrarDetento|edtVulgo|vulgop||$(inmate_call detento 2)|detento.vulgo|$INMATE and d.vulgo = @V|O vulgo do detento deve ter
uCadastrarDetento|cbSexo|sexop|50|$(inmate_call detento 3)|detento.sexo|$INMATE and d.sexo = @V|O sexo do detento deve ter
uCadastrarDetento|edtNaturalid|naturalidadep||$(inmate_call detento 5)|detento.naturalidade|$INMATE and d.naturalidade = @V|A naturalidade deve ter
uCadastrarDetento|edtnomePai|nome_paip||$(inmate_call detento 6)|detento.nome_pai|$INMATE and d.nome_pai = @V|O nome do pai deve ter
uCadastrarDetento|edtNomeMae|nome_maep||$(inmate_call detento 7)|detento.nome_mae|$INMATE and d.nome_mae = @V|O nome da mãe deve ter
uCadastrarDetento|edtResponsavel|responsavelp||$(inmate_call detento 10)|detento.responsavel|$INMATE and d.responsavel = @V|O responsável deve ter
uCadastrarDetento|edtCondenacao|condenacaop||$(inmate_call detento 11)|detento.condenacao|$INMATE and d.condenacao = @V|A condenação deve ter
uCadastrarDetento|cbCorPele|corp|50|$(inmate_call detento 14)|detento.cor|$INMATE and d.cor = @V|A cor do detento deve ter
uCadastrarDetento|edtTatuagem|tatuagemp||$(inmate_call detento 15)|detento.tatuagem|$INMATE and d.tatuagem = @V|A tatuagem deve ter
uCadastrarDetento|edtCorOlhos|olhosp|50|$(inmate_call detento 16)|detento.olhos|$INMATE and d.olhos = @V|A cor dos olhos deve ter
uCadastrarDetento|cbCabelo1|cabelosp|101|$(inmate_call detento 17)|detento.cabelos|$INMATE and d.cabelos = @V|O campo de cabelos deve ter
uCadastrarDetento|edtultOcup|ultocupacaop||$(inmate_call detento 18)|detento.ult_ocupacao|$INMATE and d.ult_ocupacao = @V|A última ocupação deve ter
uCadastrarDetento|edtSinalCarac|sinalcaracp||$(inmate_call detento 20)|detento.sinal_caracteristico|$INMATE and d.sinal_caracteristico = @V|O sinal característico deve ter
uCadastrarDetento|edtdeficiencias|deficienciap||$(inmate_call detento 21)|detento.deficiencias|$INMATE and d.deficiencias = @V|O campo de deficiências deve ter
EOF
)

# text N KEY: N characters, the key first (its last N digits in a shorter field, so that the
# rows of a case are its own) and then "ç", which counts one character and two bytes.
text() {
    local n=$1 t=$2
    [[ ${#t} -gt $n ]] && t=${t: -$n}
    while [[ ${#t} -lt $n ]]; do t+="ç"; done
    printf '%s' "$t"
}
export LC_ALL=C.UTF-8 # ${#t} counts characters
KEY=$(unique_number)
while IFS='|' read -r form widget parameter server_limit call column rows subject; do
    ui=$(ui_max "$form" "$widget")
    if [[ -n "$ui" ]]; then
        [[ -z "$server_limit" ]] || fail "$form.$widget has a maxLength ($ui) now: take $server_limit out of the table"
        max=$ui
    else
        [[ -n "$server_limit" ]] || fail "$form.$widget has no maxLength: the table must give the server's limit"
        max=${server_limit:-0}
    fi
    if [[ "$column" != - ]]; then
        expect_equal "$column holds $max characters ($form.$widget)" "$max" \
            "$(admin_sql -c "select character_maximum_length from information_schema.columns
                              where table_schema = 'ostravel' and table_name = '${column%%.*}'
                                and column_name = '${column#*.}'")"
    fi
    for n in "$max" "$((max + 1))"; do
        KEY=$((KEY + 1))
        value=$(text "$n" "$KEY")
        # shellcheck disable=SC2001 # the placeholders hold no pattern characters
        sql=$(sed "s/@V/'$value'/g; s/@K/$KEY/g; s/@Q/$((KEY % 100000))/g" <<<"$call")
        found=$(sed "s/@V/'$value'/g; s/@K/$KEY/g; s/@Q/$((KEY % 100000))/g" <<<"$rows")
        # The responsible staff member must exist: one whose RG has the full length.
        [[ $widget == cbRGResp && $n -eq $max ]] &&
            admin_sql -c "insert into funcionario (rg, nome) values ('$value', 'RG longo')" >/dev/null
        out=$(app_sql 2>&1 >/dev/null <<<"$sql") || true
        err=$(sed -n 's/^\(psql:[^ ]* \)\{0,1\}ERROR:  //p' <<<"$out" | head -n 1)
        detail=$(sed -n 's/^\(psql:[^ ]* \)\{0,1\}DETAIL:  //p' <<<"$out" | head -n 1)
        stored=$(admin_sql -c "select count(*) from $found")
        if [[ $n -eq $max ]]; then
            expect_equal "$form.$widget: $n characters are stored as sent" "|1" "$err|$stored"
        else
            expect_equal "$form.$widget: $n characters are refused about $parameter, nothing stored" \
                "$subject no máximo $max caracteres.|recusa($parameter)|0" "${err#2[23][0-9]?[0-9]: }|$detail|$stored"
        fi
    done
done <<<"$CASES"
finish
