-- Owner role, schema and pgcrypto (run as superuser).
SELECT 'CREATE ROLE ostravel_owner NOLOGIN'
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ostravel_owner') \gexec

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
