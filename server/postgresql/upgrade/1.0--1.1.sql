-- From version 1.0 to 1.1: the tables, columns, constraints, triggers and data that changed, so
-- that a 1.0 database ends as tables/ makes a fresh one (install.sql runs this file, then the
-- functions, grants and database settings of 1.1, in the same transaction). It runs as the
-- installation's owner role with search_path ostravel, pg_temp; a part that needs the superuser
-- does RESET ROLE and ends with SET ROLE :"owner_role". One block per change, headed by a comment
-- line.

-- The version record (tables/versao_historico.sql) is created by install.sql before this file.
