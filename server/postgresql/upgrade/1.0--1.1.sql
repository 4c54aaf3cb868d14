-- From version 1.0 to 1.1: the tables, columns, constraints, triggers and data that changed, so
-- that a 1.0 database ends as tables/ makes a fresh one (install.sql runs this file, then the
-- functions, grants and database settings of 1.1, in the same transaction). It runs as the
-- installation's owner role with search_path ostravel, pg_temp; a part that needs the superuser
-- does RESET ROLE and ends with SET ROLE :"owner_role". One block per change, headed by a comment
-- line.

-- The version record (tables/versao_historico.sql) is created by install.sql before this file.

-- Registration ids: the table of resolved ids, the id on every row a registration creates, and
-- the trigger that records an id as stored at its commit.
CREATE TABLE cadastro (
    id_cadastro   uuid        PRIMARY KEY,
    gravado       boolean     NOT NULL,
    tipo          text        NOT NULL, -- what the id registers: 'setor', 'usuario', 'detento', ...
    chave         text        NOT NULL, -- and its key: the sector's number, the login, the RG, ...
    resolvido_em  timestamptz NOT NULL DEFAULT now(),
    resolvido_por text        NOT NULL DEFAULT session_user
);
-- At the commit of a transaction that stored a row with an id (a constraint trigger deferred to
-- the commit): records the id as stored, with what its row registers, the trigger's arguments
-- (the kind, and the column of the row's key). The claim of cadastro_reivindicar takes the same
-- lock first, so one of the two comes second: a claimed id makes this insert, and so the late
-- commit of the call that was given up, fail on the key. An inmate's two rows share one id,
-- which the inmate's row records (the record has no trigger of its own).
CREATE FUNCTION cadastro_gravar()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    PERFORM pg_advisory_xact_lock(cadastro_chave(NEW.id_cadastro, 0),
                                  cadastro_chave(NEW.id_cadastro, 1));
    INSERT INTO cadastro (id_cadastro, gravado, tipo, chave)
    VALUES (NEW.id_cadastro, true, TG_ARGV[0], to_jsonb(NEW) ->> TG_ARGV[1]);
    RETURN NULL;
EXCEPTION
    WHEN unique_violation THEN
        RAISE EXCEPTION USING ERRCODE = '23505', MESSAGE = format(
            'O cadastro %s já foi resolvido por outra conexão: nada foi gravado.', NEW.id_cadastro);
END;
$$;
ALTER TABLE localizacao ADD COLUMN id_cadastro uuid UNIQUE;
ALTER TABLE setor ADD COLUMN id_cadastro uuid UNIQUE;
ALTER TABLE cela ADD COLUMN id_cadastro uuid UNIQUE;
ALTER TABLE usuario ADD COLUMN id_cadastro uuid UNIQUE;
ALTER TABLE ficha_psico ADD COLUMN id_cadastro uuid;
ALTER TABLE detento ADD COLUMN id_cadastro uuid UNIQUE;
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON localizacao
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar('localizacao', 'numlocaliz');
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON setor
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar('setor', 'numsetor');
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON cela
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar('cela', 'numcela');
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON usuario
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar('usuario', 'login');
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON detento
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar('detento', 'rg');

-- The rule of identifiers (functions/identificador.sql), which the checks and constraints below
-- call; install.sql runs the two files again with the other functions.
\ir ../functions/categoria_unicode.sql
\ir ../functions/identificador.sql

-- Names are kept in normalisation form C (a name that looks the same is the same text): the
-- names of 1.0 that are in another form are put in form C, which changes no letter.
UPDATE localizacao SET nome = normalize(nome, NFC) WHERE nome IS NOT NFC NORMALIZED;
UPDATE setor SET nome = normalize(nome, NFC) WHERE nome IS NOT NFC NORMALIZED;
UPDATE funcionario SET nome = normalize(nome, NFC) WHERE nome IS NOT NFC NORMALIZED;
UPDATE usuario SET nome = normalize(nome, NFC) WHERE nome IS NOT NFC NORMALIZED;
UPDATE detento SET nome = normalize(nome, NFC), nome_pai = normalize(nome_pai, NFC),
                   nome_mae = normalize(nome_mae, NFC)
 WHERE nome IS NOT NFC NORMALIZED OR nome_pai IS NOT NFC NORMALIZED OR nome_mae IS NOT NFC NORMALIZED;

-- Rules on what the registrations store: text lengths of the forms' fields, logins and RGs of
-- Latin letters, digits and a few marks in form C, finite dates from 1900 to 9999, the danger
-- grade of the form, a weight and a height a person can have, no record committed without its
-- inmate, a connection limit for every login. Rows of 1.0 that break new
-- rules stop the upgrade, every rule broken named with its table, its column and up to ten keys
-- of its rows, in one run, and nothing is changed.
DO $$
DECLARE
    v_regra record;
    v_quantas bigint;
    v_chaves text;
    v_quebras text[] := '{}';
BEGIN
    FOR v_regra IN
        SELECT * FROM (VALUES
            ('localizacao', 'numlocaliz', 'nome', 'at most 100 characters',
             'char_length(nome) > 100'),
            ('setor', 'numsetor', 'nome', 'at most 100 characters',
             'char_length(nome) > 100'),
            ('usuario', 'login', 'login', 'Latin letters, digits, the plain space, ''.'', ''-'' and ''_'', in normalisation form C',
             'ostravel.caractere_recusado(login) IS NOT NULL'),
            ('funcionario', 'rg', 'rg', 'Latin letters, digits, the plain space, ''.'', ''-'' and ''_'', in normalisation form C',
             'ostravel.caractere_recusado(rg) IS NOT NULL'),
            ('detento', 'rg', 'rg', 'Latin letters, digits, the plain space, ''.'', ''-'' and ''_'', in normalisation form C',
             'ostravel.caractere_recusado(rg) IS NOT NULL'),
            ('detento', 'rg', 'sexo', 'at most 50 characters',
             'char_length(sexo) > 50'),
            ('detento', 'rg', 'cor', 'at most 50 characters',
             'char_length(cor) > 50'),
            ('detento', 'rg', 'olhos', 'at most 50 characters',
             'char_length(olhos) > 50'),
            ('detento', 'rg', 'cabelos', 'at most 101 characters',
             'char_length(cabelos) > 101'),
            ('detento', 'rg', 'grau_periculosidade', 'a danger grade from 1 to 4',
             'grau_periculosidade IS NULL OR grau_periculosidade NOT BETWEEN 1 AND 4'),
            ('detento', 'rg', 'peso', 'a weight from 1 to 650 kg',
             'peso NOT BETWEEN 1 AND 650'),
            ('detento', 'rg', 'altura', 'a height from 0.3 to 2.8 m',
             'altura NOT BETWEEN 0.3 AND 2.8'),
            ('detento', 'rg', 'dat_nasc', 'a date of the calendar, from 1900-01-01 to 9999-12-31',
             'NOT isfinite(dat_nasc) OR dat_nasc < ''1900-01-01'' OR dat_nasc >= ''10000-01-01'''),
            ('detento', 'rg', 'dat_entrada', 'a date of the calendar, up to 9999-12-31',
             'NOT isfinite(dat_entrada) OR dat_entrada >= ''10000-01-01'''),
            ('detento', 'rg', 'dat_saida', 'a date of the calendar, up to 9999-12-31',
             'NOT isfinite(dat_saida) OR dat_saida >= ''10000-01-01'''),
            ('ficha_psico', 'idficha', 'escolaridade', 'at most 50 characters',
             'char_length(escolaridade) > 50'),
            ('ficha_psico', 'idficha', 'estado_civil', 'at most 50 characters',
             'char_length(estado_civil) > 50'),
            ('ficha_psico', 'idficha', 'relacionamentos', 'at most 100 characters',
             'char_length(relacionamentos) > 100')
        ) AS r (tabela, chave, coluna, regra, quebra)
    LOOP
        -- The keys as literals (a login may end in a blank that would not show).
        EXECUTE format('SELECT count(*), (SELECT string_agg(quote_literal(k::text), '', '' ORDER BY k)'
                       '  FROM (SELECT %1$I FROM ostravel.%2$I WHERE %3$s ORDER BY 1 LIMIT 10) t(k))'
                       '  FROM ostravel.%2$I WHERE %3$s', v_regra.chave, v_regra.tabela, v_regra.quebra)
           INTO v_quantas, v_chaves;
        IF v_quantas > 0 THEN
            v_quebras := v_quebras || format('%s row(s) of ostravel.%s break the new rule on column %s: %s (%s %s%s)',
                v_quantas, v_regra.tabela, v_regra.coluna, v_regra.regra, v_regra.chave, v_chaves,
                CASE WHEN v_quantas > 10 THEN format(' and %s more', v_quantas - 10) ELSE '' END);
        END IF;
    END LOOP;
    IF cardinality(v_quebras) > 0 THEN
        RAISE EXCEPTION 'upgrade 1.0 -> 1.1: %', array_to_string(v_quebras, '; ')
            USING HINT = 'Correct those rows, then run the upgrade again; nothing was changed.';
    END IF;
END;
$$;

ALTER TABLE ostravel.localizacao ALTER COLUMN nome TYPE varchar(100);
ALTER TABLE ostravel.setor ALTER COLUMN nome TYPE varchar(100);
ALTER TABLE ostravel.localizacao ADD CONSTRAINT localizacao_nome_nfc CHECK (nome IS NFC NORMALIZED);
ALTER TABLE ostravel.setor ADD CONSTRAINT setor_nome_nfc CHECK (nome IS NFC NORMALIZED);
ALTER TABLE ostravel.usuario
    ADD CONSTRAINT usuario_login_legivel CHECK (caractere_recusado(login) IS NULL),
    ADD CONSTRAINT usuario_nome_nfc CHECK (nome IS NFC NORMALIZED);
ALTER TABLE ostravel.funcionario
    ADD CONSTRAINT funcionario_rg_legivel CHECK (caractere_recusado(rg) IS NULL),
    ADD CONSTRAINT funcionario_nome_nfc CHECK (nome IS NFC NORMALIZED);
ALTER TABLE ostravel.detento
    ADD CONSTRAINT detento_rg_legivel CHECK (caractere_recusado(rg) IS NULL),
    ALTER COLUMN sexo TYPE varchar(50),
    ALTER COLUMN cor TYPE varchar(50),
    ALTER COLUMN olhos TYPE varchar(50),
    ALTER COLUMN cabelos TYPE varchar(101),
    ADD CONSTRAINT detento_grau_de_1_a_4 CHECK (grau_periculosidade BETWEEN 1 AND 4),
    ADD CONSTRAINT detento_datas_finitas
        CHECK (isfinite(dat_nasc) AND isfinite(dat_entrada) AND isfinite(coalesce(dat_saida, dat_entrada))),
    ADD CONSTRAINT detento_nascimento_desde_1900 CHECK (dat_nasc >= '1900-01-01'),
    DROP CONSTRAINT detento_peso_possivel,
    ADD CONSTRAINT detento_peso_possivel CHECK (peso BETWEEN 1 AND 650),
    DROP CONSTRAINT detento_altura_possivel,
    ADD CONSTRAINT detento_altura_possivel CHECK (altura BETWEEN 0.3 AND 2.8),
    ALTER COLUMN grau_periculosidade SET NOT NULL,
    ADD CONSTRAINT detento_datas_ate_9999
        CHECK (dat_nasc < '10000-01-01' AND dat_entrada < '10000-01-01' AND dat_saida < '10000-01-01'),
    ADD CONSTRAINT detento_nomes_nfc
        CHECK (nome IS NFC NORMALIZED AND nome_pai IS NFC NORMALIZED AND nome_mae IS NFC NORMALIZED);
ALTER TABLE ostravel.ficha_psico
    ALTER COLUMN escolaridade TYPE varchar(50),
    ALTER COLUMN estado_civil TYPE varchar(50),
    ALTER COLUMN relacionamentos TYPE varchar(100);

-- A record is committed only with its inmate (as in tables/ficha_psico.sql). Records of 1.0
-- without an inmate stay as they are.
CREATE FUNCTION ostravel.ficha_psico_exige_detento()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM detento d WHERE d.idficha = NEW.idficha) THEN
        RAISE EXCEPTION USING ERRCODE = '23503', DETAIL = 'recusa()',
            MESSAGE = 'A ficha psicológica não tem detento: cadastre o detento na mesma transação.';
    END IF;
    RETURN NULL;
END;
$$;
CREATE CONSTRAINT TRIGGER ficha_psico_com_detento
    AFTER INSERT ON ostravel.ficha_psico DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW EXECUTE FUNCTION ostravel.ficha_psico_exige_detento();

-- Every login of the installation gets a connection limit (roles.sql gives new ones 10): the
-- members of its group, the one it had before as well when the upgrade gives it new roles.
RESET ROLE;
SELECT format('ALTER ROLE %I CONNECTION LIMIT 10', r.rolname)
  FROM pg_roles r JOIN pg_auth_members m ON m.member = r.oid
 WHERE m.roleid IN (to_regrole(:'group_role'), to_regrole(nullif(:'old_group', '')))
   AND r.rolcanlogin AND r.rolconnlimit = -1 \gexec
SET ROLE :"owner_role";
