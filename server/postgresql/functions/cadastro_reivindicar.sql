-- What became of a registration id: true when its rows are stored, false when they are not,
-- in which case the id is claimed here, so that its call can never commit any more; NULL when
-- its commit is under way right now (it holds the id's lock; cadastro_gravado ends it and asks
-- again). Called by cadastro_gravado.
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
    SELECT c.gravado INTO v_gravado FROM cadastro c WHERE c.id_cadastro = cadastro_reivindicar.id;
    IF FOUND THEN
        RETURN v_gravado;
    END IF;
    IF NOT pg_try_advisory_xact_lock(cadastro_chave(id, 0), cadastro_chave(id, 1)) THEN
        RETURN NULL;
    END IF;
    -- A commit that held the lock is over and visible now.
    SELECT c.gravado INTO v_gravado FROM cadastro c WHERE c.id_cadastro = cadastro_reivindicar.id;
    IF FOUND THEN
        RETURN v_gravado;
    END IF;
    -- The claim waits for no standby: the commit it prevents would have been on this server.
    PERFORM set_config('synchronous_commit', 'local', true);
    INSERT INTO cadastro (id_cadastro, gravado) VALUES (cadastro_reivindicar.id, false);
    RETURN false;
END;
$$;
