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
