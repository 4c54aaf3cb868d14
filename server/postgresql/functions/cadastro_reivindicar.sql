-- What became of the registration with this id, which registers `tipo` with the key `chave`
-- ('setor' and the sector's number, 'usuario' and the login, 'detento' and the RG, ...; the
-- client knows what it sent): true when this registration's rows are stored under the id; false
-- when they are not, and then they never will be: the id is claimed here when nothing holds it,
-- so that its call can never commit any more, and an id that holds another registration's rows
-- (an id copied by another session) is no answer for this one. A call under way under the id is
-- claimed only when it is this registration (its session holds the lock of cadastro_registro):
-- its client gave it up, and its late commit then fails; under way with another registration
-- (a session that copied the id), or before its call named what it registers, NULL
-- (cadastro_gravado ends that session and asks again). Called by cadastro_gravado.
--
-- The answer holds only once this transaction has committed: true or false, this transaction
-- writes (the claim, or a row lock on the id's record), and its commit waits for the synchronous
-- standby (copia_sincrona). WAL keeps its order, so when that commit returns the standby has the
-- registration's commit too, which came before. A row that only this server has (a leader that
-- Patroni has deposed while its PostgreSQL still takes writes; a commit whose wait for its copy
-- was ended) never gets that far: the commit waits, and the client cannot tell. The same holds
-- for a claim: a deposed leader's claim says nothing of the new leader's rows.
CREATE OR REPLACE FUNCTION cadastro_reivindicar(id uuid, tipo text, chave text)
RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
DECLARE
    v_gravado  boolean;
    v_registro bigint;
BEGIN
    PERFORM recusa(id IS NULL, '23502', 'O identificador do cadastro é obrigatório.', 'id');
    PERFORM recusa(tipo IS NULL OR chave IS NULL, '23502',
                   'O que o cadastro registra (o tipo e a chave) é obrigatório.', 'tipo');
    PERFORM copia_sincrona();
    v_registro := cadastro_registro(id, tipo, chave);
    PERFORM um_cadastro_por_transacao(id);
    IF NOT pg_try_advisory_xact_lock(cadastro_chave(id, 2), cadastro_chave(id, 3))
       AND NOT EXISTS (SELECT 1 FROM pg_locks l
                        WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1
                          AND l.database = (SELECT d.oid FROM pg_database d
                                             WHERE d.datname = current_database())
                          AND l.classid = ((v_registro >> 32) & 4294967295)::oid
                          AND l.objid = (v_registro & 4294967295)::oid) THEN
        RETURN NULL;
    END IF;
    SELECT c.gravado AND c.tipo = cadastro_reivindicar.tipo AND c.chave = cadastro_reivindicar.chave
      INTO v_gravado FROM cadastro c WHERE c.id_cadastro = cadastro_reivindicar.id;
    IF NOT FOUND THEN
        IF NOT pg_try_advisory_xact_lock(cadastro_chave(id, 0), cadastro_chave(id, 1)) THEN
            RETURN NULL;
        END IF;
        -- A commit that held the lock is over and visible now.
        SELECT c.gravado AND c.tipo = cadastro_reivindicar.tipo
               AND c.chave = cadastro_reivindicar.chave
          INTO v_gravado FROM cadastro c WHERE c.id_cadastro = cadastro_reivindicar.id;
        IF NOT FOUND THEN
            INSERT INTO cadastro (id_cadastro, gravado, tipo, chave)
            VALUES (cadastro_reivindicar.id, false, cadastro_reivindicar.tipo,
                    cadastro_reivindicar.chave);
            RETURN false;
        END IF;
    END IF;
    -- A write of this transaction (a lock on the record, which changes nothing of it), so that its
    -- commit waits for the standby's copy.
    PERFORM 1 FROM cadastro c WHERE c.id_cadastro = cadastro_reivindicar.id FOR UPDATE;
    RETURN v_gravado;
END;
$$;
