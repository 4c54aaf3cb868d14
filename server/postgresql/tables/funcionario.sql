-- Staff. No form registers them; the administration loads them (devdb seeds a few).
CREATE TABLE funcionario (
    rg             varchar(20)  PRIMARY KEY CHECK (btrim(rg) <> '')
                                CONSTRAINT funcionario_rg_sem_espacos_nas_pontas
                                CHECK (rg !~ '^[[:space:]]|[[:space:]]$')
                                -- No control, format or blank character but the plain space.
                                CONSTRAINT funcionario_rg_visivel
                                CHECK (rg !~ '[\u0001-\u001F\u007F-\u00A0\u00AD\u1680\u180E\u2000-\u200F\u2028-\u202F\u205F-\u206F\u3000\uFEFF]'),
    nome           varchar(100) NOT NULL,
    cargo          varchar(50),
    cadastrado_em  timestamptz  NOT NULL DEFAULT now(),
    cadastrado_por text         NOT NULL DEFAULT session_user
);
