-- Sectors, each within one location.
CREATE TABLE setor (
    numsetor       integer     PRIMARY KEY CONSTRAINT setor_numero_nao_negativo CHECK (numsetor >= 0),
    nome           varchar(100) NOT NULL CONSTRAINT setor_nome_nfc CHECK (nome IS NFC NORMALIZED),
    numlocaliz     integer     NOT NULL REFERENCES localizacao (numlocaliz),
    cadastrado_em  timestamptz NOT NULL DEFAULT now(),
    cadastrado_por text        NOT NULL DEFAULT session_user,
    id_cadastro    uuid        UNIQUE
);
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON setor
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar('setor', 'numsetor');
