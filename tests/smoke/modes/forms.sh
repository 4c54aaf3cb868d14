# shellcheck shell=bash
# The cell, sector and inmate forms from the main menu, every row read back. Sourced by smoke.sh,
# whose helpers (lib/) it uses.

# The sector form: the focus starts in the location list with "-Selecinone-"; typing replaces it.
register_sector() {
    open_form alt+s '^Cadastro de Setores'
    type_text "$LOCATION"
    sector_typed_and_stored "Setor Smoke ç" typed
}

# The inmate form with every field typed, opened by a mouse click on "&Cadastrar Detento". Both
# rows are read back: the inmate and the psychological record linked to it.
register_inmate() {
    local rg
    rg=$(printf '%07d' $(($(unique_number) % 10000000)))
    open_form "click 528 28" '^Cadastro de Detentos'
    type_inmate "$rg" 10101990
    xdotool key alt+c
    answer_box Orvanto
    local row expected
    row=$(db_value "select concat_ws('|', d.nome, d.vulgo, d.sexo, d.dat_nasc, d.naturalidade,
                d.nome_pai, d.nome_mae, d.dat_entrada, d.dat_saida, d.responsavel, d.condenacao,
                d.peso, d.altura, d.cor, d.tatuagem, d.olhos, d.cabelos, d.ult_ocupacao,
                d.grau_periculosidade, d.sinal_caracteristico, d.deficiencias, d.numcela,
                f.escolaridade, f.estado_civil, f.obs_medicas, f.relacionamentos,
                f.chave_vinculo is null)
            from ostravel.detento d join ostravel.ficha_psico f using (idficha)
            where d.rg = :'v1'" "$rg")
    expected="Joao Smoke|Ze|M|1990-10-10 00:00:00|Recife|Pedro Smoke|Maria Smoke|2020-02-01 00:00:00|2030-02-01 00:00:00|Diretor Smoke|Furto|72.5|1.75|branca|ancora|Verdes|Preto liso|Pedreiro|3|Cicatriz|Nenhuma|$CELL|Segundo Grau|Casado|Sem alergias|Boas relacoes|t"
    [[ "$row" == "$expected" ]] ||
        fail "inmate $rg was stored as [$row], typed [$expected]"
    close_form '^Cadastro de Detentos'
}

seed_locations
start_orvanto
register_cell
register_sector
register_inmate
close_orvanto
