-- Registers a location.
CREATE FUNCTION spcadlocalizacao(numlocalizp integer, nomelocalizp varchar)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    PERFORM recusa(numlocalizp IS NULL, '23502', 'O número da localização é obrigatório.');
    PERFORM recusa(nomelocalizp IS NULL, '23502', 'O nome da localização é obrigatório.');
    PERFORM recusa(EXISTS (SELECT 1 FROM localizacao l WHERE l.numlocaliz = numlocalizp), '23505',
                   format('Já existe uma localização com o número %s.', numlocalizp));
    INSERT INTO localizacao (numlocaliz, nome) VALUES (numlocalizp, nomelocalizp);
END;
$$;
