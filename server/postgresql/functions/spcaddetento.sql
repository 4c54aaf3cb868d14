-- Registers an inmate and links it to the psychological record that spcadfichapsico registered
-- just before in this transaction; the record's one-time key is used up, so one record links to one
-- inmate only. The name arrives as a string although declared as a long text: text takes both.
-- dat_saidap may be NULL (an inmate on remand has no release date). Every text is taken in
-- normalisation form C. Refused as impossible: an RG with a blank at either end or a character
-- that is not an identifier's (identificador.sql), a date that is not finite or after 9999, a
-- birth before 1900, after the entry or in the future, an entry more than a day ahead, a weight
-- outside 1 to 650 kg or a height outside 0.3 to 2.8 m (either may be missing), no danger grade
-- or one outside 1 to 4.
CREATE OR REPLACE FUNCTION spcaddetento(rgp varchar, nomep text, vulgop varchar, sexop varchar,
                                        dat_nascp timestamp, naturalidadep varchar,
                                        nome_paip varchar, nome_maep varchar,
                                        dat_entradap timestamp, dat_saidap timestamp,
                                        responsavelp varchar, condenacaop varchar,
                                        pesop double precision, alturap double precision,
                                        corp varchar, tatuagemp varchar, olhosp varchar,
                                        cabelosp varchar, ultocupacaop varchar,
                                        graupericulosidadep integer, sinalcaracp varchar,
                                        deficienciap varchar, numcelap integer)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
DECLARE
    v_pendente text := current_setting('ostravel.ficha_pendente', true);
    v_longo    text;
    v_campo    text;
    v_id       integer;
    v_medida   text;
    v_duplicado text;
    v_cadastro uuid;
BEGIN
    -- The texts in form C, before any rule: the RG 'aná' is one, however its accent was typed.
    rgp := normalize(rgp, NFC);
    nomep := normalize(nomep, NFC);
    vulgop := normalize(vulgop, NFC);
    sexop := normalize(sexop, NFC);
    naturalidadep := normalize(naturalidadep, NFC);
    nome_paip := normalize(nome_paip, NFC);
    nome_maep := normalize(nome_maep, NFC);
    responsavelp := normalize(responsavelp, NFC);
    condenacaop := normalize(condenacaop, NFC);
    corp := normalize(corp, NFC);
    tatuagemp := normalize(tatuagemp, NFC);
    olhosp := normalize(olhosp, NFC);
    cabelosp := normalize(cabelosp, NFC);
    ultocupacaop := normalize(ultocupacaop, NFC);
    sinalcaracp := normalize(sinalcaracp, NFC);
    deficienciap := normalize(deficienciap, NFC);
    v_duplicado := format('Já existe um detento com o RG ''%s''.', rgp);
    PERFORM recusa(coalesce(btrim(rgp) = '', true), '23502', 'O RG do detento é obrigatório.', 'rgp');
    PERFORM recusa(nomep IS NULL, '23502', 'O nome do detento é obrigatório.', 'nomep');
    SELECT format('%s deve ter no máximo %s caracteres.', campo, maximo), parametro
      INTO v_longo, v_campo
      FROM (VALUES (rgp, 7, 'O RG do detento', 'rgp'), (nomep, 50, 'O nome do detento', 'nomep'),
                   (vulgop, 50, 'O vulgo do detento', 'vulgop'),
                   (naturalidadep, 100, 'A naturalidade', 'naturalidadep'),
                   (sexop, 50, 'O sexo do detento', 'sexop'),
                   (nome_paip, 50, 'O nome do pai', 'nome_paip'),
                   (nome_maep, 50, 'O nome da mãe', 'nome_maep'),
                   (corp, 50, 'A cor do detento', 'corp'),
                   (olhosp, 50, 'A cor dos olhos', 'olhosp'),
                   (cabelosp, 101, 'O campo de cabelos', 'cabelosp'),
                   (responsavelp, 50, 'O responsável', 'responsavelp'),
                   (condenacaop, 50, 'A condenação', 'condenacaop'),
                   (tatuagemp, 7, 'A tatuagem', 'tatuagemp'),
                   (ultocupacaop, 50, 'A última ocupação', 'ultocupacaop'),
                   (sinalcaracp, 50, 'O sinal característico', 'sinalcaracp'),
                   (deficienciap, 50, 'O campo de deficiências', 'deficienciap'))
           AS limite (valor, maximo, campo, parametro)
     WHERE char_length(valor) > maximo
     LIMIT 1;
    PERFORM recusa(v_longo IS NOT NULL, '22001', v_longo, v_campo);
    PERFORM recusa(rgp ~ '^[[:space:]]|[[:space:]]$', '23514',
                   'O RG do detento não pode começar nem terminar com espaços.', 'rgp');
    PERFORM recusa(caractere_recusado(rgp) IS NOT NULL, '23514',
                   format('O RG do detento não pode conter %s.', caractere_recusado(rgp)), 'rgp');
    PERFORM recusa(dat_nascp IS NULL, '23502', 'A data de nascimento é obrigatória.', 'dat_nascp');
    PERFORM recusa(dat_entradap IS NULL, '23502', 'A data de entrada é obrigatória.', 'dat_entradap');
    SELECT format('%s deve ser uma data do calendário.', campo), parametro INTO v_medida, v_campo
      FROM (VALUES (dat_nascp, 'A data de nascimento', 'dat_nascp'),
                   (dat_entradap, 'A data de entrada', 'dat_entradap'),
                   (dat_saidap, 'A data de saída', 'dat_saidap')) AS d (valor, campo, parametro)
     WHERE NOT isfinite(valor)
     LIMIT 1;
    PERFORM recusa(v_medida IS NOT NULL, '23514', v_medida, v_campo);
    PERFORM recusa(dat_nascp < '1900-01-01', '23514',
                   'A data de nascimento não pode ser anterior a 01/01/1900.', 'dat_nascp');
    PERFORM recusa(dat_nascp > localtimestamp, '23514',
                   'A data de nascimento não pode estar no futuro.', 'dat_nascp');
    PERFORM recusa(dat_entradap > localtimestamp + interval '1 day', '23514',
                   'A data de entrada não pode estar mais de um dia no futuro.', 'dat_entradap');
    PERFORM recusa(dat_nascp > dat_entradap, '23514',
                   'A data de nascimento não pode ser posterior à data de entrada.', 'dat_nascp');
    PERFORM recusa(coalesce(dat_saidap < dat_entradap, false), '23514',
                   'A data de saída não pode ser anterior à data de entrada.', 'dat_saidap');
    PERFORM recusa(coalesce(dat_saidap >= '10000-01-01', false), '23514',
                   'A data de saída não pode ser posterior a 31/12/9999.', 'dat_saidap');
    -- What a person can weigh and measure: the heaviest weighed about 635 kg, the tallest
    -- measured 2.72 m; a height typed in centimetres (175) or a weight in grams is refused.
    SELECT CASE WHEN valor IN ('NaN', 'Infinity', '-Infinity')
                THEN format('%s deve ser um número finito.', campo)
                ELSE format('%s deve ser de %s.', campo, faixa) END, parametro
      INTO v_medida, v_campo
      FROM (VALUES (pesop, 1, 650, 'O peso do detento', '1 a 650 kg', 'pesop'),
                   (alturap, 0.3, 2.8, 'A altura do detento', '0,30 a 2,80 m', 'alturap'))
           AS m (valor, minimo, maximo, campo, faixa, parametro)
     WHERE valor NOT BETWEEN minimo AND maximo
     LIMIT 1;
    PERFORM recusa(v_medida IS NOT NULL, '23514', v_medida, v_campo);
    PERFORM recusa(graupericulosidadep IS NULL, '23502', 'O grau de periculosidade é obrigatório.',
                   'graupericulosidadep');
    PERFORM recusa(graupericulosidadep NOT BETWEEN 1 AND 4, '23514',
                   'O grau de periculosidade deve ser de 1 a 4.', 'graupericulosidadep');
    PERFORM recusa(NOT EXISTS (SELECT 1 FROM cela c WHERE c.numcela = numcelap), '23503',
                   format('Não existe cela com o número %s.', coalesce(numcelap::text, '(nenhum)')),
                   'numcelap');
    v_cadastro := id_cadastro('detento', rgp, v_duplicado, 'rgp');
    PERFORM recusa(EXISTS (SELECT 1 FROM detento d WHERE d.rg = rgp), '23505', v_duplicado, 'rgp');

    -- The record of this transaction: "<idficha>:<one-time key>".
    IF v_pendente ~ '^[0-9]+:[0-9a-f-]{36}$' THEN
        UPDATE ficha_psico f SET chave_vinculo = NULL
         WHERE f.idficha = split_part(v_pendente, ':', 1)::integer
           AND f.chave_vinculo = split_part(v_pendente, ':', 2)::uuid
        RETURNING f.idficha INTO v_id;
    END IF;
    PERFORM recusa(v_id IS NULL, '23503',
                   'Falta a ficha psicológica do detento: cadastre-a antes, na mesma transação.');

    INSERT INTO detento (rg, nome, vulgo, sexo, dat_nasc, naturalidade, nome_pai, nome_mae,
                         dat_entrada, dat_saida, responsavel, condenacao, peso, altura, cor,
                         tatuagem, olhos, cabelos, ult_ocupacao, grau_periculosidade,
                         sinal_caracteristico, deficiencias, numcela, idficha, id_cadastro)
    VALUES (rgp, nomep, vulgop, sexop, dat_nascp, naturalidadep, nome_paip, nome_maep,
            dat_entradap, dat_saidap, responsavelp, condenacaop, pesop, alturap, corp,
            tatuagemp, olhosp, cabelosp, ultocupacaop, graupericulosidadep,
            sinalcaracp, deficienciap, numcelap, v_id, v_cadastro);
    PERFORM set_config('ostravel.ficha_pendente', '', true);
EXCEPTION
    -- Another session registered the same RG between the check and the insert.
    WHEN unique_violation THEN
        PERFORM recusa(true, '23505', v_duplicado, 'rgp');
END;
$$;
