-- Least privilege for the application (run as ostravel_owner): its group role ostravel_app calls
-- the six functions and reads the three columns of the lookups, nothing else. The logins get the
-- rights only as its members (roles.sql).
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA ostravel FROM PUBLIC;
REVOKE ALL ON ALL TABLES IN SCHEMA ostravel FROM PUBLIC;

GRANT USAGE ON SCHEMA ostravel TO ostravel_app;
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
    TO ostravel_app;

-- The lookups: "select rg from funcionario", "select numlocaliz from localizacao",
-- "select numcela from cela".
GRANT SELECT (rg) ON funcionario TO ostravel_app;
GRANT SELECT (numlocaliz) ON localizacao TO ostravel_app;
GRANT SELECT (numcela) ON cela TO ostravel_app;
