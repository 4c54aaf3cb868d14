// ostravel-dsn: writes or replaces the data source varzelia_odbc_dbgrad (DataSourceWriter.h), or
// (--check) connects as the programs do and says in one line whether that works.
// Exit codes: 0 done / works, 1 failed, 2 bad arguments.
#include "data/ServerVersion.h"
#include "data/uDM.h"
#include "platform/core/ProgramInfo.h"
#include "platform/db/EngineLog.h"
#include "tools/DataSource.h"
#include "tools/DataSourceWriter.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace dsn {
namespace {

QString ParamValue(const QStringList& params, const QString& key) {
    for (const QString& line : params) {
        if (line.startsWith(key + u'=', Qt::CaseInsensitive))
            return line.mid(key.size() + 1);
    }
    return {};
}

// Whether this session's connection is encrypted, as the server sees it (through a pooler: the
// pooler's own connection to the server).
QString Encryption(TDatabase& db) {
    TQuery q;
    q.Database = &db;
    q.SQL = QStringList{QStringLiteral(
        "select coalesce((select case when ssl then 'encrypted (' || version || ', ' || cipher "
        "|| ')' end from pg_stat_ssl where pid = pg_backend_pid()), 'not encrypted')")};
    return q.ReadFirstColumn().value(0);
}

int Check() {
    // This one line is the report: the programs' log lines would only repeat it.
    QLoggingCategory::setFilterRules(u"ostravel.*=false"_qs);
    Tdmbd2 module(nullptr, false);
    QString version, encryption;
    try {
        module.dm->Open(); // its first query refuses a server side older than the programs need
        module.qinsereLocaliz->ReadFirstColumn();
        version = serverside::ServerSideVersion(*module.dm);
        encryption = Encryption(*module.dm);
        module.dm->Close();
    } catch (const EDBEngineError& e) {
        const QString user = ParamValue(module.dm->Params, u"USER NAME"_qs);
        Say(stdout,
            u"failed: %1 as %2: %3"_qs.arg(
                kDataSourceName, user,
                engine::DescribeEngineError(e, ParamValue(module.dm->Params, u"PASSWORD"_qs))));
        return 1;
    }
    Say(stdout,
        u"ok: %1 connects as %2 and reads the lookups; server side %3; %4"_qs.arg(
            kDataSourceName, ParamValue(module.dm->Params, u"USER NAME"_qs), version, encryption));
    return 0;
}

} // namespace
} // namespace dsn

int main(int argc, char** argv) {
    if (const std::optional<int> answered =
            core::AnswerVersionOrHelp(argc, argv, "ostravel-dsn", dsn::HelpText()))
        return *answered;
    QCoreApplication app(argc, argv);
    const dsn::ParsedArguments parsed = dsn::ParseArguments(app.arguments().mid(1));
    if (!parsed.options) {
        dsn::Say(stderr, u"ostravel-dsn: "_qs + parsed.error);
        dsn::Say(stderr, dsn::UsageLine());
        return 2;
    }
    return parsed.options->action == dsn::DataSourceOptions::Action::Check
               ? dsn::Check()
               : dsn::WriteDataSource(*parsed.options);
}
