-- Psychological and social records. Each is linked to exactly one inmate, registered right after
-- it in the same transaction; chave_vinculo is the one-time key that makes that link (see
-- spcadfichapsico and spcaddetento) and is cleared once used.
CREATE TABLE ficha_psico (
    idficha         integer      GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    escolaridade    varchar(50),
    estado_civil    varchar(50),
    obs_medicas     varchar(100),
    relacionamentos varchar(100),
    chave_vinculo   uuid         UNIQUE,
    cadastrado_em   timestamptz  NOT NULL DEFAULT now(),
    cadastrado_por  text         NOT NULL DEFAULT session_user,
    id_cadastro     uuid         -- the registration, shared with its inmate (cadastro)
);

-- A record is committed only with its inmate: checked at the commit of the transaction that
-- registered it, so that a record alone (an inmate call that failed, or none) is rolled back.
-- SECURITY DEFINER: at the commit the check runs as the login, which cannot read detento.
CREATE FUNCTION ficha_psico_exige_detento()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM detento d WHERE d.idficha = NEW.idficha) THEN
        RAISE EXCEPTION USING ERRCODE = '23503', DETAIL = 'recusa()',
            MESSAGE = 'A ficha psicológica não tem detento: cadastre o detento na mesma transação.';
    END IF;
    RETURN NULL;
END;
$$;
CREATE CONSTRAINT TRIGGER ficha_psico_com_detento
    AFTER INSERT ON ficha_psico DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW EXECUTE FUNCTION ficha_psico_exige_detento();
