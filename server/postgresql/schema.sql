-- Owner role, the application's group role, schema and pgcrypto (run as superuser).
SELECT 'CREATE ROLE ostravel_owner NOLOGIN'
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ostravel_owner') \gexec
-- The rights of the application go to this group, without login; each login of a workstation or
-- clerk is a member of it (roles.sql), so that a login changing its own password locks out
-- itself alone.
SELECT 'CREATE ROLE ostravel_app NOLOGIN'
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ostravel_app') \gexec
ALTER ROLE ostravel_app NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE;

-- pgcrypto in a schema of its own; the functions call it by that name.
CREATE SCHEMA IF NOT EXISTS pgcrypto;
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA pgcrypto;
GRANT USAGE ON SCHEMA pgcrypto TO ostravel_owner;

CREATE SCHEMA ostravel AUTHORIZATION ostravel_owner;

-- No function of the owner is callable by everyone: EXECUTE is granted one by one.
ALTER DEFAULT PRIVILEGES FOR ROLE ostravel_owner REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;

-- Nobody but the owner creates objects in this database.
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
SELECT format('REVOKE TEMPORARY ON DATABASE %I FROM PUBLIC', current_database()) \gexec

-- The lookups name their tables without a schema. The database's own setting finds them: a login
-- can reset its own settings (ALTER ROLE itself ... RESET), never the database's.
SELECT format('ALTER DATABASE %I SET search_path = ostravel', current_database()) \gexec
