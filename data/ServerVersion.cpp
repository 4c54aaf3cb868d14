#include "data/ServerVersion.h"

#include "data/Refusal.h"
#include "data/uDM.h"

#include <QStringList>

#include <algorithm>

namespace serverside {

QString VersionStatement(int statementLimitSeconds) {
    QString sql = u"select "_qs + VersionExpression();
    // The session's statement limit in the same statement, for every statement after this one.
    if (statementLimitSeconds > 0)
        sql += u", "_qs + StatementLimitSetting(statementLimitSeconds, false);
    return sql;
}

QString ServerSideVersion(TDatabase& db, int statementLimitSeconds) {
    TQuery q;
    q.Database = &db;
    q.SQL = QStringList{VersionStatement(statementLimitSeconds)};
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

void CheckServerVersionOnEachConnection(TDatabase& db) {
    db.FirstStatement = [](const TDatabase& d) {
        return VersionStatement(d.StatementTimeoutInSql ? d.StatementTimeout : 0);
    };
    db.CheckFirstValue = RefuseOlderServerSide;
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

} // namespace serverside
