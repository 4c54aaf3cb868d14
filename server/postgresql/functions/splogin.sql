-- Registers a user. The password is stored only as a salted bcrypt hash, and no message names it.
CREATE FUNCTION splogin(login varchar, nome varchar, pass varchar)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER
SET search_path = ostravel, pg_temp
AS $$
BEGIN
    PERFORM recusa(coalesce(splogin.login = '', true), '23514', 'O login do usuário é obrigatório.');
    PERFORM recusa(splogin.nome IS NULL, '23502', 'O nome do usuário é obrigatório.');
    PERFORM recusa(char_length(splogin.nome) > 100, '22001',
                   'O nome do usuário deve ter no máximo 100 caracteres.');
    PERFORM recusa(coalesce(splogin.pass = '', true), '23514', 'A senha do usuário é obrigatória.');
    PERFORM recusa(char_length(splogin.pass) > 8, '23514', 'A senha deve ter no máximo 8 caracteres.');
    PERFORM recusa(EXISTS (SELECT 1 FROM usuario u WHERE u.login = splogin.login), '23505',
                   format('Já existe um usuário com o login ''%s''.', splogin.login));
    INSERT INTO usuario (login, nome, senha_hash)
    VALUES (splogin.login, splogin.nome, pgcrypto.crypt(splogin.pass, pgcrypto.gen_salt('bf')));
END;
$$;
