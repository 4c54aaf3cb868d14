-- Demonstration rows for a development database (devdb loads them; a real server has its own).
-- No form registers staff, so the cell form needs some to choose a responsible from.
SET search_path = ostravel, pg_temp;

INSERT INTO funcionario (rg, nome, cargo) VALUES
    ('4815162', 'Mariana Albuquerque Souto', 'Agente penitenciária'),
    ('2342108', 'José Carlos Lemos',          'Chefe de segurança'),
    ('9071133', 'Ana Cecília Viana',          'Psicóloga');

INSERT INTO localizacao (numlocaliz, nome) VALUES
    (1, 'Pavilhão Norte'),
    (2, 'Pavilhão Sul'),
    (3, 'Ala de Saúde');
