-- The version of the server side this database holds, e.g. '1.1': the last one install.sql
-- recorded. The programs' group role may call it.
CREATE OR REPLACE FUNCTION versao()
RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$ SELECT versao FROM versao_historico ORDER BY id DESC LIMIT 1 $$;
