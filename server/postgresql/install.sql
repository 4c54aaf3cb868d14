-- The runner of the server side. Run by a superuser in the installation's database, it installs
-- this version into a database without it, or upgrades a database of an earlier version step by
-- step to this one, in one transaction: all of it or nothing. A database already at this version
-- is left as it is (a login named by app_role still becomes a member).
--   psql -X -v ON_ERROR_STOP=1 -d DB [-v app_role=LOGIN] [-v owner_role=R -v group_role=G] \
--        [-v modo=install|upgrade] -f install.sql
-- ostravel-server runs it. owner_role owns the tables and functions; group_role holds the rights
-- of the application. Both are roles without login of this database alone; they default to
-- DB_owner and DB_app. An upgrade keeps the roles the installation has.
--
-- Order: schema.sql, the identifiers' rule (functions/identificador.sql, which the tables'
-- constraints call) and tables/ (a fresh install) or the steps of upgrade/ (an upgrade), then on
-- both paths functions/, grants.sql, database.sql, shared_resources.sql and the version record,
-- then roles.sql for app_role.
\set ON_ERROR_STOP on
\set QUIET on
\set versao_alvo '1.1'
\if :{?owner_role}
\else
  \set owner_role ''
\endif
\if :{?group_role}
\else
  \set group_role ''
\endif
\if :{?modo}
\else
  -- 'install' refuses a database that holds an earlier version, 'upgrade' one without any.
  \set modo ''
\endif
\if :{?app_role}
  \set com_login true
\else
  \set app_role ''
  \set com_login false
\endif

BEGIN;
-- Two runs at once on one database: the second waits, then finds the first one's result.
SELECT pg_advisory_xact_lock(hashtext('ostravel-server install')) \g /dev/null
SET LOCAL client_min_messages = warning;

SELECT to_regnamespace('ostravel') IS NULL AS instalar,
       to_regclass('ostravel.versao_historico') IS NOT NULL AS registrada,
       to_regclass('ostravel.localizacao') IS NOT NULL AS conhecida
\gset
\if :instalar
  \set versao_atual ''
\elif :registrada
  SELECT coalesce((SELECT versao FROM ostravel.versao_historico ORDER BY id DESC LIMIT 1), '?')
         AS versao_atual \gset
\elif :conhecida
  -- The first release recorded no version.
  \set versao_atual '1.0'
\else
  DO $$ BEGIN RAISE EXCEPTION 'this database has a schema "ostravel" that is not the server side of the programs'; END $$;
\endif

-- The parameters of the DO blocks below (psql does not reach into their text).
SELECT set_config('ostravel_instalar.dono', :'owner_role', true),
       set_config('ostravel_instalar.grupo', :'group_role', true),
       set_config('ostravel_instalar.login', :'app_role', true),
       set_config('ostravel_instalar.atual', :'versao_atual', true),
       set_config('ostravel_instalar.alvo', :'versao_alvo', true),
       set_config('ostravel_instalar.modo', :'modo', true)
\g /dev/null
\ir checks.sql
SELECT current_setting('ostravel_instalar.dono') AS owner_role,
       current_setting('ostravel_instalar.grupo') AS group_role,
       current_setting('ostravel_instalar.dono_antigo') AS old_owner,
       current_setting('ostravel_instalar.grupo_antigo') AS old_group,
       current_setting('ostravel_instalar.dono_antigo') NOT IN ('', current_setting('ostravel_instalar.dono'))
           AS mover,
       :'versao_atual' = :'versao_alvo' AS em_dia,
       -- One line per upgrade step: whether the database is older than the step's version.
       string_to_array(:'versao_atual', '.')::integer[] < '{1,1}' AS para_1_1
\gset

\if :instalar
  \ir schema.sql
  SET ROLE :"owner_role";
  SET search_path = ostravel, pg_temp;
  -- The rule of identifiers, which the tables' constraints call.
  \ir functions/categoria_unicode.sql
  \ir functions/identificador.sql
  \ir tables/versao_historico.sql
  \ir tables/cadastro.sql
  \ir tables/localizacao.sql
  \ir tables/setor.sql
  \ir tables/funcionario.sql
  \ir tables/cela.sql
  \ir tables/usuario.sql
  \ir tables/ficha_psico.sql
  \ir tables/detento.sql
  RESET ROLE;
\else
  \if :mover
    \ir move_roles.sql
  \endif
  SET ROLE :"owner_role";
  SET search_path = ostravel, pg_temp;
  -- The steps in their order, each from the version before.
  \if :para_1_1
    \ir tables/versao_historico.sql
    \ir upgrade/1.0--1.1.sql
  \endif
  RESET ROLE;
\endif

SELECT NOT :'em_dia'::boolean OR :'mover'::boolean AS aplicar \gset
\if :aplicar
  SET ROLE :"owner_role";
  SET search_path = ostravel, pg_temp;
  \ir functions/recusa.sql
  \ir functions/texto_para_inteiro.sql
  \ir functions/categoria_unicode.sql
  \ir functions/identificador.sql
  \ir functions/versao.sql
  \ir functions/cadastro_chave.sql
  \ir functions/cadastro_registro.sql
  \ir functions/um_cadastro_por_transacao.sql
  \ir functions/copia_sincrona.sql
  \ir functions/id_cadastro.sql
  \ir functions/cadastro_reivindicar.sql
  \ir functions/cadastro_gravado.sql
  \ir functions/spcadlocalizacao.sql
  \ir functions/spcadsetor.sql
  \ir functions/spcadcela.sql
  \ir functions/splogin.sql
  \ir functions/spcadfichapsico.sql
  \ir functions/spcaddetento.sql
  \ir grants.sql
  INSERT INTO versao_historico (versao, versao_anterior)
  SELECT :'versao_alvo', nullif(:'versao_atual', '') WHERE NOT :'em_dia'::boolean;
  RESET ROLE;
  \ir database.sql
  \ir shared_resources.sql
\endif

\if :com_login
  \ir roles.sql
  -- A login named with a move belongs to this installation: it leaves the group it had.
  SELECT format('REVOKE %I FROM %I', :'old_group', :'app_role')
   WHERE :'mover'::boolean AND pg_has_role(:'app_role', :'old_group', 'MEMBER') \gexec
  -- The group roles of other installations that the login is a member of: each is named, since
  -- the login then reaches both databases.
  SELECT coalesce(string_agg(format('%s (database %s)', g.rolname, d.datname), ', '
                             ORDER BY g.rolname, d.datname), '') AS other_groups
    FROM pg_auth_members m
    JOIN pg_roles g ON g.oid = m.roleid
    JOIN pg_shdepend s ON s.refclassid = 'pg_authid'::regclass AND s.refobjid = g.oid
                      AND s.classid = 'pg_database'::regclass AND s.deptype = 'a'
    JOIN pg_database d ON d.oid = s.objid
   WHERE m.member = to_regrole(:'app_role') AND g.rolname <> :'group_role'
     AND d.datname <> current_database() \gset
\endif
COMMIT;

\if :instalar
  \echo installed version :versao_alvo into database :DBNAME (owner :owner_role, group :group_role)
\elif :em_dia
  \if :mover
  \else
    \echo database :DBNAME already holds version :versao_alvo: nothing changed
  \endif
\else
  \echo upgraded database :DBNAME from version :versao_atual to :versao_alvo
\endif
\if :mover
  \echo moved database :DBNAME from the roles :old_owner and :old_group to :owner_role and :group_role
\endif
\if :com_login
  \echo login :app_role is a member of :group_role (connection limit :login_limit)
  SELECT :'other_groups' <> '' AS in_other_installations \gset
  \if :in_other_installations
    \echo warning: login :app_role is also a member of :other_groups: it reaches that installation too
  \endif
\endif
