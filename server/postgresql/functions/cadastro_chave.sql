-- Part `parte` (0 to 3) of a registration id as a non-negative integer: the keys of the
-- advisory locks named by the id (parts 0 and 1 for its commit, 2 and 3 for its call).
CREATE OR REPLACE FUNCTION cadastro_chave(id uuid, parte integer)
RETURNS integer
LANGUAGE sql IMMUTABLE STRICT
SET search_path = ostravel, pg_temp
AS $$
    SELECT ('x' || substr(replace(id::text, '-', ''), parte * 8 + 1, 8))::bit(32)::integer
           & 2147483647
$$;
