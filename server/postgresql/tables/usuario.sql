-- Users (logins) of the administration. The password is kept only as a salted bcrypt hash.
CREATE TABLE usuario (
    login          text         PRIMARY KEY CHECK (login <> '')
                                CONSTRAINT usuario_login_sem_espacos_nas_pontas
                                CHECK (login !~ '^[[:space:]]|[[:space:]]$')
                                CONSTRAINT usuario_login_curto CHECK (char_length(login) <= 50)
                                -- Latin letters, digits, the plain space, '.', '-', '_', in
                                -- form C (functions/identificador.sql).
                                CONSTRAINT usuario_login_legivel
                                CHECK (caractere_recusado(login) IS NULL),
    nome           varchar(100) NOT NULL CONSTRAINT usuario_nome_nfc CHECK (nome IS NFC NORMALIZED),
    senha_hash     text         NOT NULL CONSTRAINT usuario_senha_bcrypt CHECK (senha_hash LIKE '$2_$%'),
    cadastrado_em  timestamptz  NOT NULL DEFAULT now(),
    cadastrado_por text         NOT NULL DEFAULT session_user,
    id_cadastro    uuid         UNIQUE
);
CREATE CONSTRAINT TRIGGER cadastro_gravado AFTER INSERT ON usuario
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (NEW.id_cadastro IS NOT NULL)
    EXECUTE FUNCTION cadastro_gravar('usuario', 'login');
