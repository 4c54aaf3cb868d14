-- The integer in a text that the client sends where an integer is meant (a location chosen from
-- a list arrives as its text). descricao names the value with its article: 'A localização';
-- parametro is the caller's parameter that brought it, named by the refusals.
CREATE OR REPLACE FUNCTION texto_para_inteiro(valor varchar, descricao text, parametro text)
RETURNS integer
LANGUAGE plpgsql IMMUTABLE
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    PERFORM recusa(valor IS NULL, '23502', format('%s é obrigatória.', descricao), parametro);
    PERFORM recusa(btrim(valor) !~ '^[+-]?[0-9]+$', '22P02',
                   format('%s ''%s'' não é um número.', descricao, valor), parametro);
    RETURN btrim(valor)::integer;
EXCEPTION
    WHEN numeric_value_out_of_range THEN
        PERFORM recusa(true, '22003', format('%s ''%s'' é um número grande demais.', descricao, valor),
                       parametro);
END;
$$;

CREATE OR REPLACE FUNCTION texto_para_inteiro(valor varchar, descricao text)
RETURNS integer
LANGUAGE sql IMMUTABLE
SET search_path = ostravel, pg_temp
AS $$
    SELECT texto_para_inteiro(valor, descricao, NULL);
$$;
