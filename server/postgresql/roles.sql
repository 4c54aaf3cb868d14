-- Settings of the application's login role (run as superuser).
--
-- The lookups name the tables without a schema, so the role finds them on its search_path.
ALTER ROLE :"app_role" IN DATABASE :"DBNAME" SET search_path = ostravel;

-- psqlODBC may send the parameters inside the statement's text, which the server writes to its
-- log with a failing statement by default: a refused splogin would leave the password there.
-- For this role no statement text and no parameter value goes to the log.
ALTER ROLE :"app_role" SET log_min_error_statement = 'panic';
ALTER ROLE :"app_role" SET log_parameter_max_length_on_error = 0;
ALTER ROLE :"app_role" SET log_parameter_max_length = 0;
ALTER ROLE :"app_role" SET log_statement = 'none';
ALTER ROLE :"app_role" SET log_min_duration_statement = -1;
