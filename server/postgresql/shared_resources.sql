-- What a session of this database may take from the whole cluster (part of install.sql, run as
-- superuser, on a fresh install and on every upgrade). pg_catalog's functions and their rights
-- belong to each database: these revokes hold here, and in every other installation's database
-- through its own install; a database that is no installation keeps PostgreSQL's defaults, so
-- the logins must not connect there (ostravel-server(8), ROLES AND ISOLATION).
--
-- Advisory locks live in the lock table that every database of the cluster shares: the session
-- locks of one idle session (pg_advisory_lock_shared in a loop, about 8,500 of them) filled it,
-- and every new connection, a superuser's too, then failed with "out of shared memory". The
-- programs take none themselves; the server side's own functions, which run as the owner role,
-- take transaction locks named by a registration's id, gone at the end of the transaction: the
-- owner role keeps those three.
REVOKE EXECUTE ON FUNCTION
    pg_catalog.pg_advisory_lock(bigint), pg_catalog.pg_advisory_lock(integer, integer),
    pg_catalog.pg_advisory_lock_shared(bigint), pg_catalog.pg_advisory_lock_shared(integer, integer),
    pg_catalog.pg_try_advisory_lock(bigint), pg_catalog.pg_try_advisory_lock(integer, integer),
    pg_catalog.pg_try_advisory_lock_shared(bigint),
    pg_catalog.pg_try_advisory_lock_shared(integer, integer),
    pg_catalog.pg_advisory_xact_lock(bigint), pg_catalog.pg_advisory_xact_lock(integer, integer),
    pg_catalog.pg_advisory_xact_lock_shared(bigint),
    pg_catalog.pg_advisory_xact_lock_shared(integer, integer),
    pg_catalog.pg_try_advisory_xact_lock(bigint),
    pg_catalog.pg_try_advisory_xact_lock(integer, integer),
    pg_catalog.pg_try_advisory_xact_lock_shared(bigint),
    pg_catalog.pg_try_advisory_xact_lock_shared(integer, integer),
    pg_catalog.pg_advisory_unlock(bigint), pg_catalog.pg_advisory_unlock(integer, integer),
    pg_catalog.pg_advisory_unlock_shared(bigint),
    pg_catalog.pg_advisory_unlock_shared(integer, integer),
    pg_catalog.pg_advisory_unlock_all()
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
    pg_catalog.pg_advisory_xact_lock(integer, integer),     -- cadastro_gravar, at the commit
    pg_catalog.pg_try_advisory_xact_lock(integer, integer), -- id_cadastro, cadastro_reivindicar
    pg_catalog.pg_advisory_xact_lock(bigint)                -- id_cadastro, what the call registers
    TO :"owner_role";
\if :mover
  REVOKE EXECUTE ON FUNCTION pg_catalog.pg_advisory_xact_lock(integer, integer),
      pg_catalog.pg_try_advisory_xact_lock(integer, integer),
      pg_catalog.pg_advisory_xact_lock(bigint)
      FROM :"old_owner";
\endif

-- A logical decoding message is written to the WAL and stored nowhere else: 100 MB in 0.7 s, which
-- every replication slot keeps while its replica is away.
REVOKE EXECUTE ON FUNCTION pg_catalog.pg_logical_emit_message(boolean, text, text),
    pg_catalog.pg_logical_emit_message(boolean, text, bytea)
    FROM PUBLIC;

-- Notifications wait in a queue that the cluster shares (pg_notify/, up to 8 GB) until every
-- listener has read them, and signal every listening session. The programs neither listen nor
-- notify. The NOTIFY statement is beyond a revoke (ostravel-server(8), LIMITS A LOGIN CANNOT LIFT).
REVOKE EXECUTE ON FUNCTION pg_catalog.pg_notify(text, text) FROM PUBLIC;

-- Cancelling the statement of another session (of the same login, or one the login is a member
-- of): the programs never do; their Cancelar is the protocol's cancel request, which no right
-- governs. pg_terminate_backend stays: the question of what became of a registration
-- (cadastro_gravado, run as the caller) ends the caller's own session that still runs the call.
REVOKE EXECUTE ON FUNCTION pg_catalog.pg_cancel_backend(integer) FROM PUBLIC;
