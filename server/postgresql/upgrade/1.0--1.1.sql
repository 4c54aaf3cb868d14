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
    resolvido_em  timestamptz NOT NULL DEFAULT now(),
    resolvido_por text        NOT NULL DEFAULT session_user
);
-- At the commit of a transaction that stored rows with an id (a constraint trigger deferred to
-- the commit): records the id as stored. The claim of cadastro_reivindicar takes the same lock
-- first, so one of the two comes second: a claimed id makes this insert, and so the late commit
-- of the call that was given up, fail on the key. An inmate's two rows share one id.
CREATE FUNCTION cadastro_gravar()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    IF current_setting('ostravel.id_gravado', true) = NEW.id_cadastro::text THEN
        RETURN NULL;
    END IF;
    PERFORM pg_advisory_xact_lock(cadastro_chave(NEW.id_cadastro, 0),
                                  cadastro_chave(NEW.id_cadastro, 1));
    INSERT INTO cadastro (id_cadastro, gravado) VALUES (NEW.id_cadastro, true);
    PERFORM set_config('ostravel.id_gravado', NEW.id_cadastro::text, true);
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
    EXECUTE FUNCTION cadastro_gravar();
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON setor
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar();
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON cela
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar();
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON usuario
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar();
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON ficha_psico
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar();
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON detento
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar();
