-- The integer in a text that the client sends where an integer is meant (a location chosen from
-- a list arrives as its text). descricao names the value with its article: 'A localização'.
CREATE OR REPLACE FUNCTION texto_para_inteiro(valor varchar, descricao text)
RETURNS integer
LANGUAGE plpgsql IMMUTABLE
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    PERFORM recusa(valor IS NULL, '23502', format('%s é obrigatória.', descricao));
    PERFORM recusa(btrim(valor) !~ '^[+-]?[0-9]+$', '22P02',
                   format('%s ''%s'' não é um número.', descricao, valor));
    RETURN btrim(valor)::integer;
EXCEPTION
    WHEN numeric_value_out_of_range THEN
        RAISE EXCEPTION '% ''%'' é um número grande demais.', descricao, valor
            USING ERRCODE = 'numeric_value_out_of_range';
END;
$$;
