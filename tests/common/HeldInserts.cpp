#include "tests/common/HeldInserts.h"

#include "tests/common/AdminDb.h"

// The trigger runs as the administrator who owns it (security definer): the installation's owner
// role, under which the registrations insert, may take only the server side's own advisory locks.
void CreateHoldFunction() {
    AdminExec(u"create function ostravel.test_hold() returns trigger language plpgsql "
              u"security definer set search_path = pg_catalog as $$ "
              u"begin perform pg_advisory_xact_lock_shared(tg_argv[0]::bigint); return new; "
              u"end $$"_qs);
}

void HoldInserts(const QString& table, const QString& when, int key) {
    AdminExec(
        u"create trigger hold_%1 before insert on ostravel.%2 for each row when (%3) "
        u"execute function ostravel.test_hold('%1')"_qs.arg(QString::number(key), table, when));
    AdminExec(u"select pg_advisory_lock(%1)"_qs.arg(key));
}

void ReleaseInserts(const QString& table, int key) {
    AdminExec(u"select pg_advisory_unlock(%1)"_qs.arg(key));
    AdminExec(u"drop trigger if exists hold_%1 on ostravel.%2"_qs.arg(QString::number(key), table));
}

int WaitingBackend(bool inCommit) {
    return AdminScalar(u"select pid from pg_stat_activity where usename = ? and wait_event = ?"_qs,
                       {AppUserName(), inCommit ? u"SyncRep"_qs : u"advisory"_qs})
        .toInt();
}
