-- Sectors, each within one location.
CREATE TABLE setor (
    numsetor       integer     PRIMARY KEY,
    nome           text        NOT NULL,
    numlocaliz     integer     NOT NULL REFERENCES localizacao (numlocaliz),
    cadastrado_em  timestamptz NOT NULL DEFAULT now(),
    cadastrado_por text        NOT NULL DEFAULT session_user
);
