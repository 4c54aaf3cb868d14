-- The registration id that the client set in this transaction, or NULL when it set none; the
-- transaction's commit waits for its synchronous copy (copia_sincrona). An id
-- that is no UUID is refused, and so is one already resolved (stored, or claimed as not stored)
-- with the registration's own duplicate message about its parameter `parametro` (none when
-- `duplicado` is NULL): a click is never stored twice. Until the transaction ends it holds a shared lock named by the id, by
-- which cadastro_gravado finds the session of a call that its client gave up.
CREATE OR REPLACE FUNCTION id_cadastro(duplicado text, parametro text)
RETURNS uuid
LANGUAGE plpgsql
SET search_path = ostravel, pg_temp
AS $$
DECLARE
    v_texto text := nullif(current_setting('ostravel.id_cadastro', true), '');
    v_id    uuid;
BEGIN
    PERFORM copia_sincrona();
    IF v_texto IS NULL THEN
        RETURN NULL;
    END IF;
    PERFORM recusa(v_texto !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$',
                   '22P02', format('O identificador do cadastro ''%s'' não é válido.', v_texto), NULL);
    v_id := v_texto::uuid;
    PERFORM pg_advisory_xact_lock_shared(cadastro_chave(v_id, 2), cadastro_chave(v_id, 3));
    PERFORM recusa(duplicado IS NOT NULL
                   AND EXISTS (SELECT 1 FROM cadastro c WHERE c.id_cadastro = v_id),
                   '23505', duplicado, parametro);
    RETURN v_id;
END;
$$;
