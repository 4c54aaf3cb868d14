-- Registers a sector. The client sends the location's number as an integer although the
-- parameter is declared as text; either arrives here as text and is converted.
CREATE OR REPLACE FUNCTION spcadsetor(numsetorp integer, nomep varchar, numlocalizp varchar)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
DECLARE
    v_localiz   integer := texto_para_inteiro(numlocalizp, 'A localização', 'numlocalizp');
    v_duplicado text    := format('Já existe um setor com o número %s.', numsetorp);
    v_id        uuid;
BEGIN
    nomep := normalize(nomep, NFC); -- a name is kept in normalisation form C
    PERFORM recusa(numsetorp IS NULL, '23502', 'O número do setor é obrigatório.', 'numsetorp');
    PERFORM recusa(numsetorp < 0, '23514', 'O número do setor não pode ser negativo.',
                   'numsetorp');
    PERFORM recusa(nomep IS NULL, '23502', 'O nome do setor é obrigatório.', 'nomep');
    PERFORM recusa(char_length(nomep) > 100, '22001', 'O nome do setor deve ter no máximo 100 caracteres.',
                   'nomep');
    PERFORM recusa(NOT EXISTS (SELECT 1 FROM localizacao l WHERE l.numlocaliz = v_localiz), '23503',
                   format('Não existe localização com o número %s.', v_localiz), 'numlocalizp');
    v_id := id_cadastro('setor', numsetorp::text, v_duplicado, 'numsetorp');
    PERFORM recusa(EXISTS (SELECT 1 FROM setor s WHERE s.numsetor = numsetorp), '23505', v_duplicado,
                   'numsetorp');
    INSERT INTO setor (numsetor, nome, numlocaliz, id_cadastro)
    VALUES (numsetorp, nomep, v_localiz, v_id);
EXCEPTION
    -- Another session registered the same number between the check and the insert.
    WHEN unique_violation THEN
        PERFORM recusa(true, '23505', v_duplicado, 'numsetorp');
END;
$$;

-- The same call with the location typed as an integer, for a client that types its parameters:
-- an untyped literal still reaches the text version above.
CREATE OR REPLACE FUNCTION spcadsetor(numsetorp integer, nomep varchar, numlocalizp integer)
RETURNS void
LANGUAGE sql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$ SELECT spcadsetor(numsetorp, nomep, numlocalizp::varchar) $$;
