#include "data/ServerVersion.h"

#include "data/Refusal.h"

#include <QStringList>

#include <algorithm>

QString ServerVersionExpression() {
    // A 1.0 server side has no versao(): naming it would fail the statement (42883). The call
    // goes through query_to_xml only where the catalog has the function. Without the schema, or
    // its rights, the login is no login of the programs: no version (the calls fail on their own).
    return QStringLiteral(
        "case when to_regnamespace('ostravel') is null "
        "or not has_schema_privilege('ostravel', 'USAGE') then null "
        "when to_regprocedure('ostravel.versao()') is null then '1.0' "
        "else (xpath('/row/v/text()', query_to_xml('select ostravel.versao() as v', false, true, "
        "'')))[1]::text end");
}

QString StatementLimitSetting(int seconds, bool transactionOnly) {
    // The number is ours (whole seconds, checked when the settings were read), not outside text.
    return u"set_config('statement_timeout', '%1s', %2)"_qs.arg(seconds).arg(
        transactionOnly ? u"true"_qs : u"false"_qs);
}

QString ServerSideVersion(TDatabase& db, int statementLimitSeconds) {
    TQuery q;
    q.Database = &db;
    QString sql = u"select "_qs + ServerVersionExpression();
    // The session's statement limit in the same exchange, for every statement after this one.
    if (statementLimitSeconds > 0)
        sql += u", "_qs + StatementLimitSetting(statementLimitSeconds, false);
    q.SQL = QStringList{sql};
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
    RefuseOlderServerSide(
        ServerSideVersion(db, db.StatementTimeoutInSql ? db.StatementTimeout : 0));
}

void RefuseOlderServerSide(const QString& version) {
    if (version.isEmpty() || !VersionBefore(version, kRequiredServerVersion))
        return;
    throw registration::MakeRefusal(
        u"the server side of this database is version %1, older than the %2 these programs "
        u"need: upgrade it (ostravel-server upgrade)"_qs.arg(version, kRequiredServerVersion),
        QStringLiteral("0A000"),
        u"O banco de dados do servidor está na versão %1, anterior à %2 que estes programas "
        u"exigem: o administrador precisa atualizá-lo."_qs.arg(version, kRequiredServerVersion),
        QString());
}
