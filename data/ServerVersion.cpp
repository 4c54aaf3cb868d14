#include "data/ServerVersion.h"

#include <QStringList>

#include <algorithm>

QString ServerSideVersion(TDatabase& db) {
    TQuery q;
    q.Database = &db;
    // A 1.0 server side has no versao(): naming it would fail the statement (42883). The call
    // goes through query_to_xml only where the catalog has the function. Without the schema, or
    // its rights, the login is no login of the programs: no version (the calls fail on their own).
    q.SQL = QStringList{QStringLiteral(
        "select case when to_regnamespace('ostravel') is null "
        "or not has_schema_privilege('ostravel', 'USAGE') then null "
        "when to_regprocedure('ostravel.versao()') is null then '1.0' "
        "else (xpath('/row/v/text()', query_to_xml('select ostravel.versao() as v', false, true, "
        "'')))[1]::text end")};
    const QStringList rows = q.ReadFirstColumn();
    return rows.value(0);
}

bool VersionBefore(const QString& a, const QString& b) {
    const QStringList x = a.split(u'.'), y = b.split(u'.');
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const int p = x.value(i, u"0"_qs).toInt(), q = y.value(i, u"0"_qs).toInt();
        if (p != q)
            return p < q;
    }
    return false;
}

void CheckServerVersion(TDatabase& db) {
    const QString version = ServerSideVersion(db);
    if (version.isEmpty() || !VersionBefore(version, kRequiredServerVersion))
        return;
    EDBEngineError e(u"the server side of this database is version %1, older than the %2 these "
                     u"programs need: upgrade it (ostravel-server upgrade)"_qs.arg(
                         version, kRequiredServerVersion),
                     QStringLiteral("0A000"));
    e.SetRefusal(u"O banco de dados do servidor está na versão %1, anterior à %2 que estes "
                 u"programas exigem: o administrador precisa atualizá-lo."_qs.arg(
                     version, kRequiredServerVersion),
                 QString());
    throw e;
}
