-- One login of the application, a workstation or a clerk (part of install.sql, run as superuser
-- for its app_role): the rights come from the installation's group role alone.
GRANT :"group_role" TO :"app_role";

-- psqlODBC may send the parameters inside the statement's text, which the server writes to its
-- log with a failing statement by default: a refused splogin would leave the password there.
-- For this login no failing statement's text and no parameter value goes to the log. Its DDL is
-- logged, though: a login of the application has no DDL to run, so an ALTER ROLE of its own
-- (a password changed, a setting reset) shows in the log with the login's name. A registration
-- is a SELECT and never logged. Only a superuser can change or reset these settings.
ALTER ROLE :"app_role" SET log_min_error_statement = 'panic';
ALTER ROLE :"app_role" SET log_parameter_max_length_on_error = 0;
ALTER ROLE :"app_role" SET log_parameter_max_length = 0;
ALTER ROLE :"app_role" SET log_statement = 'ddl';
ALTER ROLE :"app_role" SET log_min_duration_statement = -1;

-- At most connection_limit sessions at once: one login, or a program gone wrong, cannot take
-- every connection slot of the server from the other workstations. A workstation holds one
-- connection while it registers; a pooler holds up to its pool size for each login. Given, it
-- replaces the login's limit; not given, the login keeps the one it has, and a login without any
-- gets 10.
\if :{?connection_limit}
  SELECT :'connection_limit' ~ '^[1-9][0-9]{0,4}$' AS connection_limit_ok \gset
  \if :connection_limit_ok
    ALTER ROLE :"app_role" CONNECTION LIMIT :connection_limit;
  \else
    DO $$ BEGIN RAISE EXCEPTION 'connection_limit must be a number of sessions from 1 to 99999'; END $$;
  \endif
\else
  SELECT format('ALTER ROLE %I CONNECTION LIMIT 10', :'app_role')
   WHERE (SELECT rolconnlimit FROM pg_roles WHERE rolname = :'app_role') = -1 \gexec
\endif
SELECT rolconnlimit AS login_limit FROM pg_roles WHERE rolname = :'app_role' \gset

