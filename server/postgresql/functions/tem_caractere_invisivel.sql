-- True when a text that names a person or a login holds a character that does not show or looks
-- like another: a control character (tab, newline, ...), a format character (zero-width space,
-- direction marks, byte-order mark) or a blank other than the plain space (no-break space, em
-- space, ...). 'ana' and 'ana' followed by U+00A0 or U+200B would stand side by side. The
-- table constraints on the same columns carry the same class.
CREATE OR REPLACE FUNCTION tem_caractere_invisivel(valor text)
RETURNS boolean
LANGUAGE sql IMMUTABLE
SET search_path = ostravel, pg_temp
AS $$
SELECT valor ~ '[\u0001-\u001F\u007F-\u00A0\u00AD\u1680\u180E\u2000-\u200F\u2028-\u202F\u205F-\u206F\u3000\uFEFF]'
$$;
