-- Cells, each within one location and with one responsible staff member.
CREATE TABLE cela (
    numcela        integer     PRIMARY KEY CONSTRAINT cela_numero_nao_negativo CHECK (numcela >= 0),
    capacidade     integer     NOT NULL CONSTRAINT cela_capacidade_positiva CHECK (capacidade > 0),
    ehespecial     char(1)     NOT NULL CONSTRAINT cela_ehespecial_s_ou_n CHECK (ehespecial IN ('S', 'N')),
    rgresponsavel  varchar(20) NOT NULL REFERENCES funcionario (rg),
    numlocaliz     integer     NOT NULL REFERENCES localizacao (numlocaliz),
    cadastrado_em  timestamptz NOT NULL DEFAULT now(),
    cadastrado_por text        NOT NULL DEFAULT session_user,
    id_cadastro    uuid        UNIQUE
);
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON cela
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar('cela', 'numcela');
