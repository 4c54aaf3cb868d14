-- Staff. No form registers them; the administration loads them (devdb seeds a few).
CREATE TABLE funcionario (
    rg             varchar(20)  PRIMARY KEY CHECK (btrim(rg) <> '')
                                CONSTRAINT funcionario_rg_sem_espacos_nas_pontas
                                CHECK (rg !~ '^[[:space:]]|[[:space:]]$')
                                -- Latin letters, digits, the plain space, '.', '-', '_', in
                                -- form C (functions/identificador.sql).
                                CONSTRAINT funcionario_rg_legivel
                                CHECK (caractere_recusado(rg) IS NULL),
    nome           varchar(100) NOT NULL CONSTRAINT funcionario_nome_nfc CHECK (nome IS NFC NORMALIZED),
    cargo          varchar(50),
    cadastrado_em  timestamptz  NOT NULL DEFAULT now(),
    cadastrado_por text         NOT NULL DEFAULT session_user
);
