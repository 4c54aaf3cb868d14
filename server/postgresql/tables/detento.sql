-- Inmates, each in one cell and with one psychological record of its own.
CREATE TABLE detento (
    rg                   varchar(7)   PRIMARY KEY CHECK (btrim(rg) <> '')
                                      CONSTRAINT detento_rg_sem_espacos_nas_pontas
                                      CHECK (rg !~ '^[[:space:]]|[[:space:]]$')
                                      -- Latin letters, digits, the plain space, '.', '-', '_',
                                      -- in form C (functions/identificador.sql).
                                      CONSTRAINT detento_rg_legivel
                                      CHECK (caractere_recusado(rg) IS NULL),
    nome                 varchar(50)  NOT NULL,
    vulgo                varchar(50),
    sexo                 varchar(50),
    dat_nasc             timestamp    NOT NULL,
    naturalidade         varchar(100),
    nome_pai             varchar(50),
    nome_mae             varchar(50),
    dat_entrada          timestamp    NOT NULL,
    dat_saida            timestamp,   -- none while on remand
    responsavel          varchar(50),
    condenacao           varchar(50),
    -- What a person can weigh (kg) and measure (m); NaN counts as greater than every number.
    peso                 double precision CONSTRAINT detento_peso_possivel
                                          CHECK (peso BETWEEN 1 AND 650),
    altura               double precision CONSTRAINT detento_altura_possivel
                                          CHECK (altura BETWEEN 0.3 AND 2.8),
    cor                  varchar(50),
    tatuagem             varchar(7),
    olhos                varchar(50),
    cabelos              varchar(101), -- two choices of 50 and a blank
    ult_ocupacao         varchar(50),
    grau_periculosidade  integer      NOT NULL CONSTRAINT detento_grau_de_1_a_4
                                      CHECK (grau_periculosidade BETWEEN 1 AND 4),
    sinal_caracteristico varchar(50),
    deficiencias         varchar(50),
    numcela              integer      NOT NULL REFERENCES cela (numcela),
    idficha              integer      NOT NULL UNIQUE REFERENCES ficha_psico (idficha),
    cadastrado_em        timestamptz  NOT NULL DEFAULT now(),
    cadastrado_por       text         NOT NULL DEFAULT session_user,
    id_cadastro          uuid         UNIQUE, -- the registration that stored it (cadastro)
    CONSTRAINT detento_saida_apos_entrada CHECK (dat_saida IS NULL OR dat_saida >= dat_entrada),
    CONSTRAINT detento_nascimento_antes_da_entrada CHECK (dat_nasc <= dat_entrada),
    CONSTRAINT detento_datas_finitas
        CHECK (isfinite(dat_nasc) AND isfinite(dat_entrada) AND isfinite(coalesce(dat_saida, dat_entrada))),
    CONSTRAINT detento_nascimento_desde_1900 CHECK (dat_nasc >= '1900-01-01'),
    -- The forms' dates have four-digit years.
    CONSTRAINT detento_datas_ate_9999
        CHECK (dat_nasc < '10000-01-01' AND dat_entrada < '10000-01-01' AND dat_saida < '10000-01-01'),
    CONSTRAINT detento_nomes_nfc
        CHECK (nome IS NFC NORMALIZED AND nome_pai IS NFC NORMALIZED AND nome_mae IS NFC NORMALIZED)
);
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON detento
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar('detento', 'rg');
