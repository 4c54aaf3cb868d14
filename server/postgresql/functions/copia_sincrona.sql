-- What the commit of this transaction relies on when the programs say "stored" (or "nothing was
-- stored"), set for this transaction alone whatever the login's own settings (a login may ALTER
-- ROLE itself IN DATABASE ... SET synchronous_commit = off): the commit waits for the
-- synchronous standby that the cluster names (synchronous_commit on; a stronger remote_apply is
-- kept). Without a synchronous standby named, on only waits for this server's disk. Called by
-- every registration (through id_cadastro) and by the resolution of a doubt
-- (cadastro_reivindicar); set_config(..., true) outlives the function, to the commit.
CREATE OR REPLACE FUNCTION copia_sincrona()
RETURNS void
LANGUAGE plpgsql
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    IF current_setting('synchronous_commit') <> 'remote_apply' THEN
        PERFORM set_config('synchronous_commit', 'on', true);
    END IF;
END;
$$;
