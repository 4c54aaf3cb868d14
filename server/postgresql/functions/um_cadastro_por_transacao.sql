-- Refuses a registration id (or a question about one) in a transaction that already holds the
-- locks of another id (those of cadastro_chave). Each id's locks last to the end of the transaction, in the lock table
-- that the whole cluster shares: one transaction of one login registering 23,229 locations, each
-- under an id of its own, filled it, and every new connection of the cluster failed with "out of
-- shared memory" while it stayed open. The programs register one click per transaction (an
-- inmate's two calls share their id) and ask about one id per transaction. Called by id_cadastro
-- and cadastro_reivindicar before they take an id's lock.
CREATE OR REPLACE FUNCTION um_cadastro_por_transacao(id uuid)
RETURNS void
LANGUAGE plpgsql
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    -- A call that takes an id's lock and goes on writes (its rows, the claim, a lock on the id's
    -- record), so a transaction without its own xid holds no id's lock of its own making (those
    -- of a subtransaction that failed went with it): the usual case, at no cost. Otherwise this
    -- session's locks are looked at. (A claim that finds the id's commit under way returns
    -- holding the id's call lock without a write: one more lock for each id whose commit another
    -- session holds at that moment, one each by this rule.)
    IF pg_current_xact_id_if_assigned() IS NULL THEN
        RETURN;
    END IF;
    PERFORM recusa(EXISTS (
        SELECT 1 FROM pg_locks l
         WHERE l.pid = pg_backend_pid() AND l.locktype = 'advisory' AND l.objsubid = 2
           AND (l.classid, l.objid) NOT IN
               ((cadastro_chave(id, 0)::oid, cadastro_chave(id, 1)::oid),
                (cadastro_chave(id, 2)::oid, cadastro_chave(id, 3)::oid))),
        '0A000', 'Esta transação já tem outro cadastro: cada cadastro vai numa transação própria.',
        NULL);
END;
$$;
