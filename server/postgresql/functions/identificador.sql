-- Logins and RGs are identifiers that a person reads and types: two that look alike must be one.
-- Accepted in them: letters of the Latin script (not the modifier letters, nor a compatibility
-- form such as the fullwidth 'ａ'), the digits 0 to 9, the plain space, '.', '-' and '_'; the
-- callers take the text in normalisation form C first, and the tables' constraints refuse any
-- other form. The programs (data/Identifier.cpp) and ostravel-server load-staff apply the same
-- rule before they call.

-- Whether a code point is of the Latin script (Unicode 14.0, Scripts.txt), by block. This and the
-- two functions below are one expression each, without a search_path of their own, so that
-- PostgreSQL inlines them into the statement that calls them, constants folded once.
CREATE OR REPLACE FUNCTION escrita_latina(codigo integer)
RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$
SELECT codigo BETWEEN x'0041'::integer AND x'005A'::integer             -- Basic Latin
    OR codigo BETWEEN x'0061'::integer AND x'007A'::integer
    OR codigo = x'00AA'::integer                                        -- Latin-1: ordinal indicators
    OR codigo = x'00BA'::integer
    OR codigo BETWEEN x'00C0'::integer AND x'00D6'::integer             -- Latin-1, Extended-A and -B
    OR codigo BETWEEN x'00D8'::integer AND x'00F6'::integer
    OR codigo BETWEEN x'00F8'::integer AND x'024F'::integer
    OR codigo BETWEEN x'0250'::integer AND x'02AF'::integer             -- IPA Extensions
    OR codigo BETWEEN x'02B0'::integer AND x'02B8'::integer             -- Spacing Modifier Letters
    OR codigo BETWEEN x'02E0'::integer AND x'02E4'::integer
    OR codigo BETWEEN x'1D00'::integer AND x'1D25'::integer             -- Phonetic Extensions and Supplement
    OR codigo BETWEEN x'1D2C'::integer AND x'1D5C'::integer
    OR codigo BETWEEN x'1D62'::integer AND x'1D65'::integer
    OR codigo BETWEEN x'1D6B'::integer AND x'1D77'::integer
    OR codigo BETWEEN x'1D79'::integer AND x'1DBE'::integer
    OR codigo BETWEEN x'1E00'::integer AND x'1EFF'::integer             -- Latin Extended Additional
    OR codigo = x'2071'::integer                                        -- superscripts and subscripts
    OR codigo = x'207F'::integer
    OR codigo BETWEEN x'2090'::integer AND x'209C'::integer
    OR codigo BETWEEN x'212A'::integer AND x'212B'::integer             -- Letterlike Symbols
    OR codigo = x'2132'::integer
    OR codigo = x'214E'::integer
    OR codigo BETWEEN x'2160'::integer AND x'2188'::integer             -- Number Forms: Roman numerals
    OR codigo BETWEEN x'2C60'::integer AND x'2C7F'::integer             -- Latin Extended-C
    OR codigo BETWEEN x'A722'::integer AND x'A787'::integer             -- Latin Extended-D
    OR codigo BETWEEN x'A78B'::integer AND x'A7CA'::integer
    OR codigo BETWEEN x'A7D0'::integer AND x'A7D1'::integer
    OR codigo = x'A7D3'::integer
    OR codigo BETWEEN x'A7D5'::integer AND x'A7D9'::integer
    OR codigo BETWEEN x'A7F2'::integer AND x'A7FF'::integer
    OR codigo BETWEEN x'AB30'::integer AND x'AB5A'::integer             -- Latin Extended-E
    OR codigo BETWEEN x'AB5C'::integer AND x'AB64'::integer
    OR codigo BETWEEN x'AB66'::integer AND x'AB69'::integer
    OR codigo BETWEEN x'FB00'::integer AND x'FB06'::integer             -- Alphabetic Presentation Forms
    OR codigo BETWEEN x'FF21'::integer AND x'FF3A'::integer             -- Fullwidth Forms
    OR codigo BETWEEN x'FF41'::integer AND x'FF5A'::integer
    OR codigo BETWEEN x'10780'::integer AND x'10785'::integer           -- Latin Extended-F
    OR codigo BETWEEN x'10787'::integer AND x'107B0'::integer
    OR codigo BETWEEN x'107B2'::integer AND x'107BA'::integer
    OR codigo BETWEEN x'1DF00'::integer AND x'1DF1E'::integer           -- Latin Extended-G
$$;

-- Why a general category has no place in an identifier: it does not print, is a blank other than
-- the plain space, or is a mark that combines with the character before it (often unseen). NULL
-- for the categories that print on their own.
CREATE OR REPLACE FUNCTION categoria_invisivel(categoria text)
RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$
SELECT CASE categoria
    WHEN 'Cc' THEN 'caractere de controle'
    WHEN 'Cf' THEN 'caractere de formatação, que não se vê'
    WHEN 'Cs' THEN 'metade de um par substituto'
    WHEN 'Co' THEN 'caractere de uso privado'
    WHEN 'Cn' THEN 'código sem caractere no Unicode'
    WHEN 'Zs' THEN 'espaço especial'
    WHEN 'Zl' THEN 'separador de linha'
    WHEN 'Zp' THEN 'separador de parágrafo'
    WHEN 'Mn' THEN 'marca que se combina com o caractere anterior'
    WHEN 'Me' THEN 'marca que envolve o caractere anterior'
    END
$$;

-- Whether one character may stand in an identifier.
CREATE OR REPLACE FUNCTION caractere_de_identificador(caractere text)
RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$
SELECT caractere ~ '^[0-9 ._-]$'
    OR (ostravel.categoria_unicode(ascii(caractere)) IN ('Lu', 'Ll', 'Lt', 'Lo')
        AND ostravel.escrita_latina(ascii(caractere)) AND caractere IS NFKC NORMALIZED)
$$;

-- The first character of an identifier that breaks the rule, described for a refusal ("o
-- caractere U+3164 (de outra escrita que não a latina)"); 'um texto fora da forma normal C' for
-- text that is not in form C; NULL when the text follows the rule.
CREATE OR REPLACE FUNCTION caractere_recusado(valor text)
RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE
SET search_path = ostravel, pg_temp
AS $$
DECLARE
    v_caractere text;
    v_categoria text;
    v_variante  text;
    v_codigo    integer;
BEGIN
    FOREACH v_caractere IN ARRAY coalesce(string_to_array(valor, NULL), '{}') LOOP
        CONTINUE WHEN caractere_de_identificador(v_caractere);
        v_codigo := ascii(v_caractere);
        v_categoria := categoria_unicode(v_codigo);
        v_variante := normalize(v_caractere, NFKC);
        RETURN format('o caractere U+%s (%s)', upper(lpad(to_hex(v_codigo), greatest(4, length(to_hex(v_codigo))), '0')),
            CASE WHEN categoria_invisivel(v_categoria) IS NOT NULL THEN categoria_invisivel(v_categoria)
                 WHEN v_variante <> v_caractere AND caractere_recusado(v_variante) IS NULL
                     THEN format('variante de ''%s''', v_variante)
                 WHEN left(v_categoria, 1) IN ('L', 'M', 'N') THEN 'de outra escrita que não a latina'
                 ELSE 'só letras latinas, algarismos, espaço, ''.'', ''-'' e ''_''' END);
    END LOOP;
    IF valor IS NOT NFC NORMALIZED THEN
        RETURN 'um texto fora da forma normal C';
    END IF;
    RETURN NULL;
END;
$$;
