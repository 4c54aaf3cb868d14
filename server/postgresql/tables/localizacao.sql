-- Locations: the places that hold sectors and cells.
CREATE TABLE localizacao (
    numlocaliz     integer     PRIMARY KEY
                               CONSTRAINT localizacao_numero_nao_negativo CHECK (numlocaliz >= 0),
    nome           varchar(100) NOT NULL CONSTRAINT localizacao_nome_nfc CHECK (nome IS NFC NORMALIZED),
    -- Filled by the server: when, and by which login (session_user, not the functions' owner).
    cadastrado_em  timestamptz NOT NULL DEFAULT now(),
    cadastrado_por text        NOT NULL DEFAULT session_user,
    id_cadastro    uuid        UNIQUE
);
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON localizacao
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar('localizacao', 'numlocaliz');
