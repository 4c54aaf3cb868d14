-- Least privilege for the application's login role (run as ostravel_owner): it calls the six
-- functions and reads the three columns of the lookups, nothing else.
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA ostravel FROM PUBLIC;
REVOKE ALL ON ALL TABLES IN SCHEMA ostravel FROM PUBLIC;

GRANT USAGE ON SCHEMA ostravel TO :"app_role";
GRANT EXECUTE ON FUNCTION
    spcadlocalizacao(integer, varchar),
    spcadsetor(integer, varchar, varchar),
    spcadsetor(integer, varchar, integer),
    spcadcela(integer, integer, varchar, varchar, varchar),
    splogin(varchar, varchar, varchar),
    spcadfichapsico(varchar, varchar, varchar, varchar),
    spcaddetento(varchar, text, varchar, varchar, timestamp, varchar, varchar, varchar, timestamp,
                 timestamp, varchar, varchar, double precision, double precision, varchar,
                 varchar, varchar, varchar, varchar, integer, varchar, varchar, integer)
    TO :"app_role";

-- The lookups: "select rg from funcionario", "select numlocaliz from localizacao",
-- "select numcela from cela".
GRANT SELECT (rg) ON funcionario TO :"app_role";
GRANT SELECT (numlocaliz) ON localizacao TO :"app_role";
GRANT SELECT (numcela) ON cela TO :"app_role";
