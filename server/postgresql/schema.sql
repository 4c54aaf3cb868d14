-- A fresh install's roles, schema and pgcrypto (part of install.sql, run as superuser). The owner
-- and the group role are this database's own; each login of a workstation or clerk is a member
-- of the group (roles.sql), so that a login changing its own password locks out itself alone.
SELECT format('CREATE ROLE %I NOLOGIN', r)
  FROM unnest(ARRAY[:'owner_role', :'group_role']) r
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) \gexec
ALTER ROLE :"group_role" NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE;

-- pgcrypto in a schema of its own; the functions call it by that name.
CREATE SCHEMA IF NOT EXISTS pgcrypto;
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA pgcrypto;
GRANT USAGE ON SCHEMA pgcrypto TO :"owner_role";

CREATE SCHEMA ostravel AUTHORIZATION :"owner_role";

-- No function of the owner is callable by everyone: EXECUTE is granted one by one.
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner_role" REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;

-- Nobody but the owner creates objects in this database.
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
