-- Users (logins) of the administration. The password is kept only as a salted bcrypt hash.
CREATE TABLE usuario (
    login          text         PRIMARY KEY CHECK (login <> '')
                                CONSTRAINT usuario_login_sem_espacos_nas_pontas
                                CHECK (login !~ '^[[:space:]]|[[:space:]]$')
                                CONSTRAINT usuario_login_curto CHECK (char_length(login) <= 50)
                                -- No control, format or blank character but the plain space.
                                CONSTRAINT usuario_login_visivel
                                CHECK (login !~ '[\u0001-\u001F\u007F-\u00A0\u00AD\u1680\u180E\u2000-\u200F\u2028-\u202F\u205F-\u206F\u3000\uFEFF]'),
    nome           varchar(100) NOT NULL,
    senha_hash     text         NOT NULL CONSTRAINT usuario_senha_bcrypt CHECK (senha_hash LIKE '$2_$%'),
    cadastrado_em  timestamptz  NOT NULL DEFAULT now(),
    cadastrado_por text         NOT NULL DEFAULT session_user,
    id_cadastro    uuid         UNIQUE
);
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON usuario
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar('usuario', 'login');
