-- Whether the registration with this id is stored, for a client that lost the answer of its call
-- (a connection lost, a time limit, a pooler's timeout) and asks on a new connection, naming
-- what the call registers (`tipo`, `chave`: cadastro_reivindicar): true when its rows are stored
-- under the id; false when they are not, and then they never will be (the id is claimed, so a
-- late commit of the call fails on the key; or the id holds another registration); NULL when
-- that cannot be told within about two seconds. A session of the caller's own login that still
-- runs the call, or whose commit waits (for a synchronous standby), is ended first: its locks go
-- with it, and a commit already done locally becomes visible. It runs as the caller, whose own
-- sessions alone it may end. The answer counts only once the caller's transaction has committed:
-- that commit waits for the synchronous standby to hold the registration's rows, or the claim
-- (cadastro_reivindicar).
CREATE OR REPLACE FUNCTION cadastro_gravado(id uuid, tipo text, chave text)
RETURNS boolean
LANGUAGE plpgsql
SET search_path = ostravel, pg_temp
AS $$
DECLARE
    v_gravado boolean;
    v_pid     integer;
BEGIN
    FOR tentativa IN 1..100 LOOP
        FOR v_pid IN
            SELECT l.pid FROM pg_locks l
             WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2
               AND l.database = (SELECT d.oid FROM pg_database d
                                  WHERE d.datname = current_database())
               AND ((l.classid = cadastro_chave(id, 0)::oid AND l.objid = cadastro_chave(id, 1)::oid)
                 OR (l.classid = cadastro_chave(id, 2)::oid AND l.objid = cadastro_chave(id, 3)::oid))
               AND l.pid <> pg_backend_pid()
        LOOP
            BEGIN
                PERFORM pg_terminate_backend(v_pid);
            EXCEPTION
                WHEN insufficient_privilege THEN
                    NULL; -- another login's session: not ours to end
            END;
        END LOOP;
        v_gravado := cadastro_reivindicar(id, tipo, chave);
        IF v_gravado IS NOT NULL THEN
            RETURN v_gravado;
        END IF;
        PERFORM pg_sleep(0.02);
    END LOOP;
    RETURN NULL;
END;
$$;
