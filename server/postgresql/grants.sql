-- Least privilege for the application (part of install.sql, run as the owner role): the group
-- role calls the six functions and versao() and reads the three columns of the lookups, nothing
-- else. The logins get the rights only as its members (roles.sql).
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA ostravel FROM PUBLIC;
REVOKE ALL ON ALL TABLES IN SCHEMA ostravel FROM PUBLIC;

GRANT USAGE ON SCHEMA ostravel TO :"group_role";
GRANT EXECUTE ON FUNCTION
    spcadlocalizacao(integer, varchar),
    spcadsetor(integer, varchar, varchar),
    spcadsetor(integer, varchar, integer),
    spcadcela(integer, integer, varchar, varchar, varchar),
    splogin(varchar, varchar, varchar),
    spcadfichapsico(varchar, varchar, varchar, varchar),
    spcaddetento(varchar, text, varchar, varchar, timestamp, varchar, varchar, varchar, timestamp,
                 timestamp, varchar, varchar, double precision, double precision, varchar,
                 varchar, varchar, varchar, varchar, integer, varchar, varchar, integer),
    versao()
    TO :"group_role";
-- What became of a registration whose answer was lost (cadastro_gravado runs as the caller and
-- calls cadastro_reivindicar and cadastro_chave).
GRANT EXECUTE ON FUNCTION cadastro_gravado(uuid, text, text), cadastro_reivindicar(uuid, text, text),
                          cadastro_chave(uuid, integer)
    TO :"group_role";

-- The lookups: "select rg from funcionario", "select numlocaliz from localizacao",
-- "select numcela from cela".
GRANT SELECT (rg) ON funcionario TO :"group_role";
GRANT SELECT (numlocaliz) ON localizacao TO :"group_role";
GRANT SELECT (numcela) ON cela TO :"group_role";
