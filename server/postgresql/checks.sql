-- Before anything changes (part of install.sql): the roles of the installation, the versions and
-- the login, refused with the reason. A fresh install takes the roles it is given, by default
-- DB_owner and DB_app, and only roles that hold nothing in another database, so that a login of
-- one installation has no right in another one of the same cluster. An existing installation
-- keeps the roles it has, unless an upgrade gives it two others (move_roles.sql).
DO $$
DECLARE
    v_banco  text := current_database();
    v_dono   text := current_setting('ostravel_instalar.dono');
    v_grupo  text := current_setting('ostravel_instalar.grupo');
    v_login  text := current_setting('ostravel_instalar.login');
    v_atual  text := current_setting('ostravel_instalar.atual');
    v_alvo   text := current_setting('ostravel_instalar.alvo');
    v_modo   text := current_setting('ostravel_instalar.modo');
    v_tinha_dono  text;
    v_tinha_grupo text;
    v_outros text;
    v_papel  text;
    v_antigo_dono  text := '';
    v_antigo_grupo text := '';
BEGIN
    IF v_atual !~ '^([0-9]+\.[0-9]+)?$' THEN
        RAISE EXCEPTION 'the version record of the database "%" holds no version (%)', v_banco, v_atual;
    END IF;
    IF string_to_array(v_atual, '.')::integer[] > string_to_array(v_alvo, '.')::integer[] THEN
        RAISE EXCEPTION 'the database "%" holds version %, newer than this server side (%)', v_banco, v_atual, v_alvo;
    ELSIF v_modo = 'upgrade' AND v_atual = '' THEN
        RAISE EXCEPTION 'the database "%" holds no server side to upgrade: install it', v_banco;
    ELSIF v_modo = 'install' AND v_atual NOT IN ('', v_alvo) THEN
        RAISE EXCEPTION 'the database "%" holds version %: upgrade it to %', v_banco, v_atual, v_alvo;
    END IF;
    IF v_atual = '' THEN
        IF v_dono = '' OR v_grupo = '' THEN
            IF octet_length(v_banco) > 57 THEN
                RAISE EXCEPTION 'the database name "%" is too long to name its roles after it: give them (--owner, --group)', v_banco;
            END IF;
            v_dono := coalesce(nullif(v_dono, ''), v_banco || '_owner');
            v_grupo := coalesce(nullif(v_grupo, ''), v_banco || '_app');
        END IF;
    ELSE
        SELECT n.nspowner::regrole::text INTO v_tinha_dono FROM pg_namespace n WHERE n.nspname = 'ostravel';
        SELECT string_agg(a.grantee::regrole::text, ', ') INTO v_tinha_grupo
          FROM pg_namespace n, aclexplode(n.nspacl) a
         WHERE n.nspname = 'ostravel' AND a.privilege_type = 'USAGE' AND a.grantee <> n.nspowner;
        IF v_tinha_grupo IS NULL OR v_tinha_grupo LIKE '%,%' THEN
            RAISE EXCEPTION 'cannot tell the group role of this installation (roles with USAGE on schema ostravel: %)', coalesce(v_tinha_grupo, 'none');
        END IF;
        v_antigo_dono := v_tinha_dono;
        v_antigo_grupo := v_tinha_grupo;
        IF v_dono NOT IN ('', v_tinha_dono) OR v_grupo NOT IN ('', v_tinha_grupo) THEN
            -- Roles of its own for an installation that has others (move_roles.sql).
            IF v_dono = '' OR v_grupo = '' OR v_modo <> 'upgrade' THEN
                RAISE EXCEPTION 'this installation''s roles are % (owner) and % (group): to give it roles of its own, upgrade it with both --owner and --group', v_tinha_dono, v_tinha_grupo;
            END IF;
            IF v_dono IN (v_tinha_dono, v_tinha_grupo) OR v_grupo IN (v_tinha_dono, v_tinha_grupo) THEN
                RAISE EXCEPTION 'the new owner and group must both be other roles than % and %', v_tinha_dono, v_tinha_grupo;
            END IF;
        ELSE
            v_dono := v_tinha_dono;
            v_grupo := v_tinha_grupo;
        END IF;
    END IF;
    IF v_atual = '' AND NOT EXISTS (SELECT 1 FROM pg_available_extensions WHERE name = 'pgcrypto') THEN
        RAISE EXCEPTION 'the server has no extension pgcrypto, which the server side needs (bcrypt for the users'' passwords): install PostgreSQL''s contrib modules on the server (in Debian''s postgresql-15 package; postgresql-contrib elsewhere)';
    END IF;
    IF v_atual = '' AND (SELECT pg_encoding_to_char(encoding) FROM pg_database
                          WHERE datname = v_banco) <> 'UTF8' THEN
        RAISE EXCEPTION 'the database "%" has the encoding %, and the server side needs UTF8 (names of every alphabet): install into a new database, which ostravel-server install creates in UTF8, or make one with: createdb --encoding UTF8 --template template0 NAME',
            v_banco, (SELECT pg_encoding_to_char(encoding) FROM pg_database WHERE datname = v_banco);
    END IF;
    IF v_dono <> v_antigo_dono AND v_dono = v_grupo THEN
        RAISE EXCEPTION 'the owner and the group role must be two roles, not both "%"', v_dono;
    END IF;
    -- The roles that must hold nothing in another database: new roles, and the roles an upgrade
    -- keeps unless they are named after this database (1.0 gave every database of a cluster
    -- ostravel_owner and ostravel_app: the database ostravel keeps them, every other one is
    -- given roles of its own).
    FOREACH v_papel IN ARRAY CASE
            WHEN v_dono <> v_antigo_dono THEN ARRAY[v_dono, v_grupo]
            WHEN v_atual NOT IN ('', v_alvo)
                 AND (v_dono, v_grupo) <> (v_banco || '_owner', v_banco || '_app') THEN ARRAY[v_dono, v_grupo]
            ELSE '{}'::text[] END LOOP
        IF v_dono <> v_antigo_dono AND EXISTS (SELECT 1 FROM pg_roles WHERE rolname = v_papel
                      AND (rolcanlogin OR rolsuper OR rolcreaterole OR rolcreatedb OR rolreplication OR rolbypassrls)) THEN
            RAISE EXCEPTION 'the role "%" exists and may log in or holds attributes: the installation''s roles are roles without login or attributes', v_papel;
        END IF;
        SELECT string_agg(DISTINCT d.datname, ', ' ORDER BY d.datname) INTO v_outros
          FROM pg_shdepend s
          JOIN pg_roles r ON r.oid = s.refobjid
          JOIN pg_database d ON d.oid = CASE WHEN s.dbid = 0 AND s.classid = 'pg_database'::regclass
                                             THEN s.objid ELSE s.dbid END
         WHERE s.refclassid = 'pg_authid'::regclass AND r.rolname = v_papel
           AND d.datname <> v_banco;
        IF v_outros IS NULL THEN
            CONTINUE;
        ELSIF v_dono <> v_antigo_dono THEN
            RAISE EXCEPTION 'the role "%" already holds objects or rights in the database(s) %: each installation has roles of its own', v_papel, v_outros;
        END IF;
        RAISE EXCEPTION 'this installation''s roles % and % are also those of the database(s) %, so that a login of one reaches the other: give it roles of its own as it is upgraded, naming each of its logins (upgrade --database % --owner %_owner --group %_app --login LOGIN)',
            v_dono, v_grupo, v_outros, v_banco, v_banco, v_banco;
    END LOOP;
    IF v_login <> '' THEN
        IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = v_login) THEN
            RAISE EXCEPTION 'the login "%" does not exist: create it first (createuser --login --pwprompt %)', v_login, v_login;
        END IF;
        IF v_login IN (v_dono, v_grupo) THEN
            RAISE EXCEPTION 'the login "%" is one of the installation''s own roles', v_login;
        END IF;
        IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = v_login AND (rolsuper OR NOT rolcanlogin)) THEN
            RAISE EXCEPTION 'the login "%" must be a role that logs in and no superuser', v_login;
        END IF;
    END IF;
    PERFORM set_config('ostravel_instalar.dono', v_dono, true),
            set_config('ostravel_instalar.grupo', v_grupo, true),
            set_config('ostravel_instalar.dono_antigo', v_antigo_dono, true),
            set_config('ostravel_instalar.grupo_antigo', v_antigo_grupo, true);
END
$$;
