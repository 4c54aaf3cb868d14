-- Registrations by their id: a UUID that the client makes for each click and sets in the call's
-- own transaction (set_config('ostravel.id_cadastro', ..., true)); the functions store it with
-- the rows they create. A row here says what became of an id: gravado, its rows were committed;
-- not gravado, a client that lost the answer claimed the id (cadastro_gravado) before its call
-- committed, and the call can never commit any more.
CREATE TABLE cadastro (
    id_cadastro   uuid        PRIMARY KEY,
    gravado       boolean     NOT NULL,
    resolvido_em  timestamptz NOT NULL DEFAULT now(),
    resolvido_por text        NOT NULL DEFAULT session_user
);

-- At the commit of a transaction that stored rows with an id (a constraint trigger deferred to
-- the commit): records the id as stored. The claim of cadastro_reivindicar takes the same lock
-- first, so one of the two comes second: a claimed id makes this insert, and so the late commit
-- of the call that was given up, fail on the key. An inmate's two rows share one id.
CREATE FUNCTION cadastro_gravar()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    IF current_setting('ostravel.id_gravado', true) = NEW.id_cadastro::text THEN
        RETURN NULL;
    END IF;
    PERFORM pg_advisory_xact_lock(cadastro_chave(NEW.id_cadastro, 0),
                                  cadastro_chave(NEW.id_cadastro, 1));
    INSERT INTO cadastro (id_cadastro, gravado) VALUES (NEW.id_cadastro, true);
    PERFORM set_config('ostravel.id_gravado', NEW.id_cadastro::text, true);
    RETURN NULL;
EXCEPTION
    WHEN unique_violation THEN
        RAISE EXCEPTION USING ERRCODE = '23505', MESSAGE = format(
            'O cadastro %s já foi resolvido por outra conexão: nada foi gravado.', NEW.id_cadastro);
END;
$$;
