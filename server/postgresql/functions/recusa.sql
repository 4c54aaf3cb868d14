-- Refuses the call when a rule is broken: raises the rule's message with its SQLSTATE
-- (23502 missing value, 23503 unknown reference, 23505 duplicate, 23514 check, 22001 too long).
CREATE OR REPLACE FUNCTION recusa(quebrada boolean, sqlstate text, mensagem text)
RETURNS void
LANGUAGE plpgsql
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    IF quebrada THEN
        RAISE EXCEPTION USING MESSAGE = mensagem, ERRCODE = sqlstate;
    END IF;
END;
$$;
