-- Installs or upgrades the server side for one login (install.sql, with app_role required), run
-- by a superuser in the database:
--   psql -X -v ON_ERROR_STOP=1 -v app_role=ulmar42 -d ostravel -f server/postgresql/load.sql
-- ostravel-server does the same and more; this file keeps the psql command working.
\set ON_ERROR_STOP on
\if :{?app_role}
\else
  -- Fail (psql exits with 3 under ON_ERROR_STOP): nothing was loaded.
  DO $$ BEGIN RAISE EXCEPTION 'load.sql: set the application role with -v app_role=<name>'; END $$;
\endif
\ir install.sql
