-- Registers a cell. The location arrives as the text of the form's choice and is converted here.
CREATE OR REPLACE FUNCTION spcadcela(numcelap integer, capacidadep integer, ehespecialp varchar,
                                     rgresponsavelp varchar, localizacaop varchar)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
DECLARE
    v_localiz   integer := texto_para_inteiro(localizacaop, 'A localização', 'localizacaop');
    v_duplicada text    := format('Já existe uma cela com o número %s.', numcelap);
    v_id        uuid;
BEGIN
    PERFORM recusa(numcelap IS NULL, '23502', 'O número da cela é obrigatório.', 'numcelap');
    PERFORM recusa(numcelap < 0, '23514', 'O número da cela não pode ser negativo.',
                   'numcelap');
    PERFORM recusa(coalesce(capacidadep <= 0, true), '23514',
                   'A capacidade da cela deve ser maior que zero.', 'capacidadep');
    PERFORM recusa(coalesce(ehespecialp NOT IN ('S', 'N'), true), '23514',
                   'A marca de cela especial deve ser ''S'' ou ''N''.', 'ehespecialp');
    PERFORM recusa(char_length(rgresponsavelp) > 20, '22001',
                   'O RG do responsável deve ter no máximo 20 caracteres.', 'rgresponsavelp');
    PERFORM recusa(NOT EXISTS (SELECT 1 FROM funcionario f WHERE f.rg = rgresponsavelp), '23503',
                   format('Não existe funcionário com o RG ''%s''.', coalesce(rgresponsavelp, '')),
                   'rgresponsavelp');
    PERFORM recusa(NOT EXISTS (SELECT 1 FROM localizacao l WHERE l.numlocaliz = v_localiz), '23503',
                   format('Não existe localização com o número %s.', v_localiz), 'localizacaop');
    v_id := id_cadastro('cela', numcelap::text, v_duplicada, 'numcelap');
    PERFORM recusa(EXISTS (SELECT 1 FROM cela c WHERE c.numcela = numcelap), '23505', v_duplicada,
                   'numcelap');
    INSERT INTO cela (numcela, capacidade, ehespecial, rgresponsavel, numlocaliz, id_cadastro)
    VALUES (numcelap, capacidadep, ehespecialp, rgresponsavelp, v_localiz, v_id);
EXCEPTION
    -- Another session registered the same number between the check and the insert.
    WHEN unique_violation THEN
        PERFORM recusa(true, '23505', v_duplicada, 'numcelap');
END;
$$;
