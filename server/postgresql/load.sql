-- The server side of Orvanto and Quelbrin, loaded in this order into an empty database by a
-- superuser:
--   psql -v ON_ERROR_STOP=1 -v app_role=ulmar42 -d ostravel -f server/postgresql/load.sql
-- app_role names the application's login role, which must exist already (the administrator
-- creates it with its password). The tables and functions belong to ostravel_owner, a role
-- without login; the group role ostravel_app, whose member app_role becomes, may only call the
-- six functions and read the three columns of the lookups.
\set ON_ERROR_STOP on
\if :{?app_role}
\else
  -- Fail (psql exits with 3 under ON_ERROR_STOP): nothing was loaded.
  DO $$ BEGIN RAISE EXCEPTION 'load.sql: set the application role with -v app_role=<name>'; END $$;
\endif

BEGIN;
\ir schema.sql

SET ROLE ostravel_owner;
SET search_path = ostravel, pg_temp;

\ir tables/localizacao.sql
\ir tables/setor.sql
\ir tables/funcionario.sql
\ir tables/cela.sql
\ir tables/usuario.sql
\ir tables/ficha_psico.sql
\ir tables/detento.sql

\ir functions/recusa.sql
\ir functions/texto_para_inteiro.sql
\ir functions/spcadlocalizacao.sql
\ir functions/spcadsetor.sql
\ir functions/spcadcela.sql
\ir functions/splogin.sql
\ir functions/spcadfichapsico.sql
\ir functions/spcaddetento.sql

\ir grants.sql
RESET ROLE;

\ir roles.sql
COMMIT;
