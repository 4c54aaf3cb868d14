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
BEGIN
    PERFORM recusa(char_length(obs_medicasp) > 100, '22001',
                   'As observações médicas devem ter no máximo 100 caracteres.', 'obs_medicasp');
    -- The inmate's call refuses an id already resolved, with the inmate's duplicate message.
    INSERT INTO ficha_psico (escolaridade, estado_civil, obs_medicas, relacionamentos, chave_vinculo,
                             id_cadastro)
    VALUES (escolaridadep, estadocivilp, obs_medicasp, relacsp, v_chave, id_cadastro(NULL, NULL))
    RETURNING idficha INTO v_id;
    PERFORM set_config('ostravel.ficha_pendente', v_id || ':' || v_chave, true);
END;
$$;
