-- Registers an inmate and links it to the psychological record that spcadfichapsico registered
-- just before in this transaction; the record's one-time key is used up, so one record links to one
-- inmate only. The name arrives as a string although declared as a long text: text takes both.
-- dat_saidap may be NULL (an inmate on remand has no release date). Refused as impossible: an RG
-- with a blank at either end, a birth after the entry or in the future, a weight or height that
-- is negative, infinite or not a number.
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
    v_id       integer;
    v_medida   text;
    v_duplicado text := format('Já existe um detento com o RG ''%s''.', rgp);
BEGIN
    PERFORM recusa(coalesce(btrim(rgp) = '', true), '23502', 'O RG do detento é obrigatório.');
    PERFORM recusa(nomep IS NULL, '23502', 'O nome do detento é obrigatório.');
    SELECT format('%s deve ter no máximo %s caracteres.', campo, maximo) INTO v_longo
      FROM (VALUES (rgp, 7, 'O RG do detento'), (nomep, 50, 'O nome do detento'),
                   (vulgop, 50, 'O vulgo do detento'), (naturalidadep, 100, 'A naturalidade'),
                   (nome_paip, 50, 'O nome do pai'), (nome_maep, 50, 'O nome da mãe'),
                   (responsavelp, 50, 'O responsável'), (condenacaop, 50, 'A condenação'),
                   (tatuagemp, 7, 'A tatuagem'), (ultocupacaop, 50, 'A última ocupação'),
                   (sinalcaracp, 50, 'O sinal característico'),
                   (deficienciap, 50, 'O campo de deficiências')) AS limite (valor, maximo, campo)
     WHERE char_length(valor) > maximo
     LIMIT 1;
    PERFORM recusa(v_longo IS NOT NULL, '22001', v_longo);
    PERFORM recusa(rgp ~ '^[[:space:]]|[[:space:]]$', '23514',
                   'O RG do detento não pode começar nem terminar com espaços.');
    PERFORM recusa(dat_nascp IS NULL, '23502', 'A data de nascimento é obrigatória.');
    PERFORM recusa(dat_entradap IS NULL, '23502', 'A data de entrada é obrigatória.');
    PERFORM recusa(dat_nascp > localtimestamp, '23514',
                   'A data de nascimento não pode estar no futuro.');
    PERFORM recusa(dat_nascp > dat_entradap, '23514',
                   'A data de nascimento não pode ser posterior à data de entrada.');
    PERFORM recusa(coalesce(dat_saidap < dat_entradap, false), '23514',
                   'A data de saída não pode ser anterior à data de entrada.');
    SELECT CASE WHEN valor IN ('NaN', 'Infinity', '-Infinity')
                THEN format('%s deve ser um número finito.', campo)
                ELSE format('%s não pode ser %s.', campo, negativo) END INTO v_medida
      FROM (VALUES (pesop, 'O peso do detento', 'negativo'),
                   (alturap, 'A altura do detento', 'negativa')) AS m (valor, campo, negativo)
     WHERE valor IN ('NaN', 'Infinity', '-Infinity') OR valor < 0
     LIMIT 1;
    PERFORM recusa(v_medida IS NOT NULL, '23514', v_medida);
    PERFORM recusa(NOT EXISTS (SELECT 1 FROM cela c WHERE c.numcela = numcelap), '23503',
                   format('Não existe cela com o número %s.', coalesce(numcelap::text, '(nenhum)')));
    PERFORM recusa(EXISTS (SELECT 1 FROM detento d WHERE d.rg = rgp), '23505', v_duplicado);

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
                         sinal_caracteristico, deficiencias, numcela, idficha)
    VALUES (rgp, nomep, vulgop, sexop, dat_nascp, naturalidadep, nome_paip, nome_maep,
            dat_entradap, dat_saidap, responsavelp, condenacaop, pesop, alturap, corp,
            tatuagemp, olhosp, cabelosp, ultocupacaop, graupericulosidadep,
            sinalcaracp, deficienciap, numcelap, v_id);
    PERFORM set_config('ostravel.ficha_pendente', '', true);
EXCEPTION
    -- Another session registered the same RG between the check and the insert.
    WHEN unique_violation THEN
        PERFORM recusa(true, '23505', v_duplicado);
END;
$$;
