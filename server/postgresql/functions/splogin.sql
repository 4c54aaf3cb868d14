-- Registers a user. The password arrives already hashed by the workstation (bcrypt, cost 12, its
-- own salt), so that the clear password never reaches the server, its log or pg_stat_activity;
-- no message names it. It is stored under the prefix $2a$, the one pgcrypto's crypt() verifies:
-- a hash that came as $2b$ (libcrypt's default name of the same algorithm, and the same hash for
-- a password of at most eight characters) is stored as $2a$. The login and the name are taken in
-- normalisation form C ('aná' typed with a combining accent is the 'aná' already stored). A login
-- has no blank at either end (' ana' would stand beside 'ana'), at most 50 characters (the key's
-- index refuses long ones with a raw error) and only the characters of an identifier
-- (identificador.sql): no Cyrillic 'а' or invisible mark beside 'ana'. The length of the clear
-- password is the form's to keep.
CREATE OR REPLACE FUNCTION splogin(login varchar, nome varchar, pass varchar)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
DECLARE
    v_login     text := normalize(splogin.login, NFC);
    v_nome      text := normalize(splogin.nome, NFC);
    v_duplicado text := format('Já existe um usuário com o login ''%s''.', v_login);
    v_id        uuid;
BEGIN
    PERFORM recusa(coalesce(btrim(v_login, E' \t\r\n\f\v') = '', true), '23514',
                   'O login do usuário é obrigatório.', 'login');
    PERFORM recusa(v_login ~ '^[[:space:]]|[[:space:]]$', '23514',
                   'O login do usuário não pode começar nem terminar com espaços.', 'login');
    PERFORM recusa(char_length(v_login) > 50, '22001',
                   'O login do usuário deve ter no máximo 50 caracteres.', 'login');
    PERFORM recusa(caractere_recusado(v_login) IS NOT NULL, '23514',
                   format('O login do usuário não pode conter %s.', caractere_recusado(v_login)),
                   'login');
    PERFORM recusa(v_nome IS NULL, '23502', 'O nome do usuário é obrigatório.', 'nome');
    PERFORM recusa(char_length(v_nome) > 100, '22001',
                   'O nome do usuário deve ter no máximo 100 caracteres.', 'nome');
    PERFORM recusa(coalesce(splogin.pass = '', true), '23514', 'A senha do usuário é obrigatória.',
                   'pass');
    PERFORM recusa(splogin.pass !~ '^\$2[ab]\$12\$[./A-Za-z0-9]{53}$', '23514',
                   'A senha deve chegar ao servidor como hash bcrypt ($2a$ ou $2b$, custo 12), nunca em claro.',
                   'pass');
    v_id := id_cadastro('usuario', v_login, v_duplicado, 'login');
    PERFORM recusa(EXISTS (SELECT 1 FROM usuario u WHERE u.login = v_login), '23505', v_duplicado,
                   'login');
    INSERT INTO usuario (login, nome, senha_hash, id_cadastro)
    VALUES (v_login, v_nome, overlay(splogin.pass placing '$2a$' from 1), v_id);
EXCEPTION
    -- Another session registered the same login between the check and the insert.
    WHEN unique_violation THEN
        PERFORM recusa(true, '23505', v_duplicado, 'login');
END;
$$;
