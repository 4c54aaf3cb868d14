-- Gives an existing installation roles of its own (part of install.sql, run as superuser, when
-- the upgrade is given an owner and a group other than the installation's: a 1.0 database shared
-- ostravel_owner and ostravel_app with every other one of its cluster). Everything of this
-- database that the old owner owns goes to the new one, and the old roles keep no right here;
-- what they hold in other databases stays. The functions, grants and database rights that follow
-- in install.sql give the new group its rights.
SELECT format('CREATE ROLE %I NOLOGIN', r)
  FROM unnest(ARRAY[:'owner_role', :'group_role']) r
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) \gexec
REASSIGN OWNED BY :"old_owner" TO :"owner_role";
-- Default privileges are per database: the old owner's go back to PostgreSQL's default here.
ALTER DEFAULT PRIVILEGES FOR ROLE :"old_owner" GRANT EXECUTE ON FUNCTIONS TO PUBLIC;
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner_role" REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
REVOKE ALL ON SCHEMA pgcrypto FROM :"old_owner";
GRANT USAGE ON SCHEMA pgcrypto TO :"owner_role";
-- Revoking a table's rights revokes its columns' too.
REVOKE ALL ON ALL TABLES IN SCHEMA ostravel FROM :"old_group";
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA ostravel FROM :"old_group";
REVOKE ALL ON SCHEMA ostravel FROM :"old_group";
SELECT format('REVOKE ALL ON DATABASE %I FROM %I', current_database(), :'old_group') \gexec
