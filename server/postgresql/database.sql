-- The database's own rights and settings (part of install.sql, run as superuser, on a fresh
-- install and on every upgrade).
--
-- Only the installation's group role connects: PUBLIC may connect to a new database, so a login
-- of another installation in the same cluster could otherwise reach this one. Nobody makes
-- temporary tables here.
SELECT format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database()) \gexec
SELECT format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), :'group_role') \gexec

-- The lookups name their tables without a schema. The database's own setting finds them: a login
-- can reset its own settings (ALTER ROLE itself ... RESET), never the database's.
SELECT format('ALTER DATABASE %I SET search_path = ostravel', current_database()) \gexec

-- Limits for every session in this database. A transaction left open holds the keys it has
-- registered, and every other clerk registering one of them waits: the server ends a session
-- idle inside a transaction after 10 s (the programs' own transactions never idle). A statement
-- writes at most 100 MB of temporary files; only a superuser can lift that one. A login can still
-- lift the idle limit for its own sessions (SET, or ALTER ROLE itself IN DATABASE ... SET); the
-- pooler's idle_transaction_timeout, out of its reach, covers the sessions that pass through it.
SELECT format('ALTER DATABASE %I SET idle_in_transaction_session_timeout = %L',
              current_database(), '10s') \gexec
SELECT format('ALTER DATABASE %I SET temp_file_limit = %L', current_database(), '100MB') \gexec
-- The superuser who installs and upgrades keeps no idle limit here: an upgrade's refusal asks for
-- rows to be corrected by hand, in a transaction that may wait while the administrator looks.
SELECT format('ALTER ROLE %I IN DATABASE %I SET idle_in_transaction_session_timeout = 0',
              current_user, current_database()) \gexec

-- Large objects: PUBLIC may create, write and remove them by default, and a login that owns one
-- cannot be dropped. The application uses none.
REVOKE EXECUTE ON FUNCTION pg_catalog.lo_create(oid), pg_catalog.lo_creat(integer),
    pg_catalog.lo_from_bytea(oid, bytea), pg_catalog.lo_open(oid, integer),
    pg_catalog.lo_close(integer), pg_catalog.loread(integer, integer),
    pg_catalog.lowrite(integer, bytea), pg_catalog.lo_lseek(integer, integer, integer),
    pg_catalog.lo_lseek64(integer, bigint, integer), pg_catalog.lo_tell(integer),
    pg_catalog.lo_tell64(integer), pg_catalog.lo_truncate(integer, integer),
    pg_catalog.lo_truncate64(integer, bigint), pg_catalog.lo_unlink(oid), pg_catalog.lo_get(oid),
    pg_catalog.lo_get(oid, bigint, integer), pg_catalog.lo_put(oid, bigint, bytea)
    FROM PUBLIC;
