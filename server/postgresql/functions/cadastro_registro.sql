-- The key of the advisory lock that a call holds, beside its id's own (cadastro_chave), for the
-- registration it makes under the id: a hash of the id, the kind and the key ('setor' and the
-- sector's number, ...). A claim of an id in use finds by it whether the call under way is the
-- registration the claimant asks about (cadastro_reivindicar).
CREATE OR REPLACE FUNCTION cadastro_registro(id uuid, tipo text, chave text)
RETURNS bigint
LANGUAGE sql IMMUTABLE STRICT
SET search_path = ostravel, pg_temp
AS $$
    SELECT hashtextextended(format('%s|%s|%s', id, tipo, chave), 4)
$$;
