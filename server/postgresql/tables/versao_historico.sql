-- The versions of the server side this database has held, the current one last: one row for the
-- install and one for each upgrade, written by install.sql (see also versao()).
CREATE TABLE versao_historico (
    id              integer     GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    versao          text        NOT NULL,
    versao_anterior text,       -- none for a fresh install
    aplicada_em     timestamptz NOT NULL DEFAULT now(),
    aplicada_por    text        NOT NULL DEFAULT session_user
);
