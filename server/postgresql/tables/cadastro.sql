-- Registrations by their id: a UUID that the client makes for each click and sets in the call's
-- own transaction (set_config('ostravel.id_cadastro', ..., true)); the functions store it with
-- the rows they create. A row here says what became of an id, and what it registers (its kind
-- and key): gravado, its rows were committed; not gravado, a client that lost the answer claimed
-- the id (cadastro_gravado) before its call committed, and the call can never commit any more.
CREATE TABLE cadastro (
    id_cadastro   uuid        PRIMARY KEY,
    gravado       boolean     NOT NULL,
    tipo          text        NOT NULL, -- what the id registers: 'setor', 'usuario', 'detento', ...
    chave         text        NOT NULL, -- and its key: the sector's number, the login, the RG, ...
    resolvido_em  timestamptz NOT NULL DEFAULT now(),
    resolvido_por text        NOT NULL DEFAULT session_user
);

-- At the commit of a transaction that stored a row with an id (a constraint trigger deferred to
-- the commit): records the id as stored, with what its row registers, the trigger's arguments
-- (the kind, and the column of the row's key). The claim of cadastro_reivindicar takes the same
-- lock first, so one of the two comes second: a claimed id makes this insert, and so the late
-- commit of the call that was given up, fail on the key. An inmate's two rows share one id,
-- which the inmate's row records (the record has no trigger of its own).
CREATE FUNCTION cadastro_gravar()
RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    PERFORM pg_advisory_xact_lock(cadastro_chave(NEW.id_cadastro, 0),
                                  cadastro_chave(NEW.id_cadastro, 1));
    INSERT INTO cadastro (id_cadastro, gravado, tipo, chave)
    VALUES (NEW.id_cadastro, true, TG_ARGV[0], to_jsonb(NEW) ->> TG_ARGV[1]);
    RETURN NULL;
EXCEPTION
    WHEN unique_violation THEN
        RAISE EXCEPTION USING ERRCODE = '23505', MESSAGE = format(
            'O cadastro %s já foi resolvido por outra conexão: nada foi gravado.', NEW.id_cadastro);
END;
$$;
