-- The registration id that the client set in this transaction, or NULL when it set none; the
-- transaction's commit waits for its synchronous copy (copia_sincrona). `tipo` and `chave` say
-- what the call registers ('setor' and the sector's number, 'usuario' and the login, ...; NULL
-- for a call that shares its id with another one of the same transaction, the inmate's record).
-- Refused: an id that is no UUID; an id that another session uses right now (its call holds the
-- id's lock, which is exclusive and never waited for); an id already resolved, with the
-- registration's own duplicate message about its parameter `parametro` when the id is stored for
-- this same registration (a click is never stored twice), else as resolved by another
-- connection. Until the transaction ends it holds the id's lock, by which cadastro_gravado finds
-- the session of a call that its client gave up, and the lock of the id with what it registers
-- (cadastro_registro), by which a claim knows that call for the one it asks about. The refusals about the id itself are not
-- unique_violation, which the registrations turn into their duplicate message.
CREATE OR REPLACE FUNCTION id_cadastro(tipo text, chave text, duplicado text, parametro text)
RETURNS uuid
LANGUAGE plpgsql
SET search_path = ostravel, pg_temp
AS $$
DECLARE
    v_texto text := nullif(current_setting('ostravel.id_cadastro', true), '');
    v_id    uuid;
    v_este  boolean;
BEGIN
    PERFORM copia_sincrona();
    IF v_texto IS NULL THEN
        RETURN NULL;
    END IF;
    PERFORM recusa(v_texto !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$',
                   '22P02', format('O identificador do cadastro ''%s'' não é válido.', v_texto), NULL);
    v_id := v_texto::uuid;
    PERFORM um_cadastro_por_transacao(v_id);
    PERFORM recusa(NOT pg_try_advisory_xact_lock(cadastro_chave(v_id, 2), cadastro_chave(v_id, 3)),
                   '55P03', format('O cadastro %s está em uso por outra conexão: nada foi gravado.',
                                   v_id), NULL);
    IF tipo IS NULL THEN
        RETURN v_id;
    END IF;
    PERFORM pg_advisory_xact_lock(cadastro_registro(v_id, tipo, chave));
    SELECT c.gravado AND c.tipo = id_cadastro.tipo AND c.chave = id_cadastro.chave INTO v_este
      FROM cadastro c WHERE c.id_cadastro = v_id;
    IF FOUND THEN
        PERFORM recusa(v_este AND duplicado IS NOT NULL, '23505', duplicado, parametro);
        PERFORM recusa(true, '55000', format(
            'O cadastro %s já foi resolvido por outra conexão: nada foi gravado.', v_id), NULL);
    END IF;
    RETURN v_id;
END;
$$;
