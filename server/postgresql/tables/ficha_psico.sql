-- Psychological and social records. Each is linked to exactly one inmate, registered right after
-- it in the same transaction; chave_vinculo is the one-time key that makes that link (see
-- spcadfichapsico and spcaddetento) and is cleared once used.
CREATE TABLE ficha_psico (
    idficha         integer      GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    escolaridade    text,
    estado_civil    text,
    obs_medicas     varchar(100),
    relacionamentos text,
    chave_vinculo   uuid         UNIQUE,
    cadastrado_em   timestamptz  NOT NULL DEFAULT now(),
    cadastrado_por  text         NOT NULL DEFAULT session_user,
    id_cadastro     uuid         -- the registration, shared with its inmate (cadastro)
);
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON ficha_psico
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar();
