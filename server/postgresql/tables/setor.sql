-- Sectors, each within one location.
CREATE TABLE setor (
    numsetor       integer     PRIMARY KEY CONSTRAINT setor_numero_nao_negativo CHECK (numsetor >= 0),
    nome           text        NOT NULL,
    numlocaliz     integer     NOT NULL REFERENCES localizacao (numlocaliz),
    cadastrado_em  timestamptz NOT NULL DEFAULT now(),
    cadastrado_por text        NOT NULL DEFAULT session_user
);
