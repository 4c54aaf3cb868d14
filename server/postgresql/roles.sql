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
