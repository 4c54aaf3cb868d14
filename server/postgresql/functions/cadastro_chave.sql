-- Part `parte` (0 to 3) of the advisory-lock keys named by a registration id, as a non-negative
-- integer (parts 0 and 1 for its commit, 2 and 3 for its call). A hash of the id, never its
-- digits: every session may read pg_locks, and the id must not be read back from there.
CREATE OR REPLACE FUNCTION cadastro_chave(id uuid, parte integer)
RETURNS integer
LANGUAGE sql IMMUTABLE STRICT
SET search_path = ostravel, pg_temp
AS $$
    SELECT (hashtextextended(id::text, parte) & 2147483647)::integer
$$;
