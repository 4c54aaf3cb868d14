-- Refuses the call when a rule is broken: raises the rule's message with its SQLSTATE
-- (23502 missing value, 23503 unknown reference, 23505 duplicate, 23514 check, 22001 too long).
-- The DETAIL "recusa(PARAMETRO)" marks a refusal by these rules and names the parameter the
-- refusal is about ("recusa()" when it is about none): psqlODBC passes the DETAIL on in the
-- diagnostic text (a HINT it drops), so the client can show the reason and put the focus on
-- the field that fills that parameter.
CREATE OR REPLACE FUNCTION recusa(quebrada boolean, sqlstate text, mensagem text, parametro text)
RETURNS void
LANGUAGE plpgsql
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    IF quebrada THEN
        RAISE EXCEPTION USING MESSAGE = mensagem, ERRCODE = sqlstate,
                              DETAIL = format('recusa(%s)', coalesce(parametro, ''));
    END IF;
END;
$$;

CREATE OR REPLACE FUNCTION recusa(quebrada boolean, sqlstate text, mensagem text)
RETURNS void
LANGUAGE sql
SET search_path = ostravel, pg_temp
AS $$
    SELECT recusa(quebrada, sqlstate, mensagem, NULL);
$$;
