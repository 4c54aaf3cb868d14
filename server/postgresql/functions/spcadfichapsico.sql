-- Registers a psychological record, and leaves in the transaction a one-time key with which the
-- next spcaddetento of this transaction links its inmate to the record. The key is random and
-- kept in the record, which the client cannot read, so no other record can be named instead.
-- set_config(..., true) keeps it for this transaction alone: a pooler (PgBouncer in transaction
-- mode) hands the server connection to another client after the transaction, and a key kept for
-- the session would link that client's inmate to this record.
CREATE OR REPLACE FUNCTION spcadfichapsico(escolaridadep varchar, estadocivilp varchar,
                                           obs_medicasp varchar, relacsp varchar)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
DECLARE
    v_chave uuid := gen_random_uuid();
    v_id    integer;
    v_longo text;
    v_campo text;
BEGIN
    -- The texts in normalisation form C, as every text the registrations store.
    escolaridadep := normalize(escolaridadep, NFC);
    estadocivilp := normalize(estadocivilp, NFC);
    obs_medicasp := normalize(obs_medicasp, NFC);
    relacsp := normalize(relacsp, NFC);
    SELECT format('%s no máximo %s caracteres.', campo, maximo), parametro INTO v_longo, v_campo
      FROM (VALUES (escolaridadep, 50, 'A escolaridade deve ter', 'escolaridadep'),
                   (estadocivilp, 50, 'O estado civil deve ter', 'estadocivilp'),
                   (obs_medicasp, 100, 'As observações médicas devem ter', 'obs_medicasp'),
                   (relacsp, 100, 'Os relacionamentos devem ter', 'relacsp'))
           AS limite (valor, maximo, campo, parametro)
     WHERE char_length(valor) > maximo
     LIMIT 1;
    PERFORM recusa(v_longo IS NOT NULL, '22001', v_longo, v_campo);
    -- The inmate's call refuses an id already resolved, with the inmate's duplicate message.
    INSERT INTO ficha_psico (escolaridade, estado_civil, obs_medicas, relacionamentos, chave_vinculo,
                             id_cadastro)
    VALUES (escolaridadep, estadocivilp, obs_medicasp, relacsp, v_chave,
            id_cadastro(NULL, NULL, NULL, NULL))
    RETURNING idficha INTO v_id;
    PERFORM set_config('ostravel.ficha_pendente', v_id || ':' || v_chave, true);
END;
$$;
