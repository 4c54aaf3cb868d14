-- Registers a location.
CREATE OR REPLACE FUNCTION spcadlocalizacao(numlocalizp integer, nomelocalizp varchar)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
DECLARE
    v_duplicada text := format('Já existe uma localização com o número %s.', numlocalizp);
    v_id        uuid;
BEGIN
    nomelocalizp := normalize(nomelocalizp, NFC); -- a name is kept in normalisation form C
    PERFORM recusa(numlocalizp IS NULL, '23502', 'O número da localização é obrigatório.',
                   'numlocalizp');
    PERFORM recusa(numlocalizp < 0, '23514', 'O número da localização não pode ser negativo.',
                   'numlocalizp');
    PERFORM recusa(nomelocalizp IS NULL, '23502', 'O nome da localização é obrigatório.',
                   'nomelocalizp');
    PERFORM recusa(char_length(nomelocalizp) > 100, '22001',
                   'O nome da localização deve ter no máximo 100 caracteres.', 'nomelocalizp');
    v_id := id_cadastro('localizacao', numlocalizp::text, v_duplicada, 'numlocalizp');
    PERFORM recusa(EXISTS (SELECT 1 FROM localizacao l WHERE l.numlocaliz = numlocalizp), '23505',
                   v_duplicada, 'numlocalizp');
    INSERT INTO localizacao (numlocaliz, nome, id_cadastro) VALUES (numlocalizp, nomelocalizp, v_id);
EXCEPTION
    -- Another session registered the same number between the check and the insert.
    WHEN unique_violation THEN
        PERFORM recusa(true, '23505', v_duplicada, 'numlocalizp');
END;
$$;
