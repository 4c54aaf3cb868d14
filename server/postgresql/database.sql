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
