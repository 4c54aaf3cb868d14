-- What became of a registration id: true when its rows are stored, false when they are not,
-- in which case the id is claimed here, so that its call can never commit any more; NULL when
-- its commit is under way right now (it holds the id's lock; cadastro_gravado ends it and asks
-- again). Called by cadastro_gravado.
--
-- The answer holds only once this transaction has committed: true or false, this transaction
-- writes (the claim, or a row lock on the id's record), and its commit waits for the synchronous
-- standby (copia_sincrona). WAL keeps its order, so when that commit returns the standby has the
-- registration's commit too, which came before. A row that only this server has (a leader that
-- Patroni has deposed while its PostgreSQL still takes writes; a commit whose wait for its copy
-- was ended) never gets that far: the commit waits, and the client cannot tell. The same holds
-- for a claim: a deposed leader's claim says nothing of the new leader's rows.
CREATE OR REPLACE FUNCTION cadastro_reivindicar(id uuid)
RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
DECLARE
    v_gravado boolean;
BEGIN
    PERFORM recusa(id IS NULL, '23502', 'O identificador do cadastro é obrigatório.',
                   'id');
    PERFORM copia_sincrona();
    SELECT c.gravado INTO v_gravado FROM cadastro c WHERE c.id_cadastro = cadastro_reivindicar.id;
    IF NOT FOUND THEN
        IF NOT pg_try_advisory_xact_lock(cadastro_chave(id, 0), cadastro_chave(id, 1)) THEN
            RETURN NULL;
        END IF;
        -- A commit that held the lock is over and visible now.
        SELECT c.gravado INTO v_gravado FROM cadastro c
         WHERE c.id_cadastro = cadastro_reivindicar.id;
    END IF;
    IF v_gravado IS NULL THEN
        INSERT INTO cadastro (id_cadastro, gravado) VALUES (cadastro_reivindicar.id, false);
        RETURN false;
    END IF;
    -- A write of this transaction (a lock on the record, which changes nothing of it), so that its
    -- commit waits for the standby's copy.
    PERFORM 1 FROM cadastro c WHERE c.id_cadastro = cadastro_reivindicar.id FOR UPDATE;
    RETURN v_gravado;
END;
$$;
