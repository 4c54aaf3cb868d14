// ostravel-dsn: writes or replaces the data source varzelia_odbc_dbgrad through odbcinst, or
// (--check) connects as the programs do and says in one line whether that works.
// Exit codes: 0 done / works, 1 failed, 2 bad arguments.
#include "data/ServerVersion.h"
#include "data/uDM.h"
#include "platform/core/ProgramInfo.h"
#include "platform/db/EngineLog.h"
#include "tools/DataSource.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void Say(FILE* to, const QString& line) {
    std::fputs((line + u'\n').toLocal8Bit().constData(), to);
    std::fflush(to);
}

struct Run {
    int exitCode = -1;
    QString output; // standard output and error together
};

Run Odbcinst(const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"odbcinst"_qs, arguments);
    if (!p.waitForStarted())
        return {-1, u"odbcinst cannot be started (Debian package unixodbc): "_qs + p.errorString()};
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAll()).trimmed()};
}

// The file odbcinst -j names for "DRIVERS", "SYSTEM DATA SOURCES" or "USER DATA SOURCES".
QString ConfigFile(const QString& what) {
    const Run j = Odbcinst({u"-j"_qs});
    const QRegularExpression line(u"^"_qs + QRegularExpression::escape(what) +
                                      uR"(\.*:\s*(.+)$)"_qs,
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(j.output);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

bool Writable(const QString& path) {
    const QFileInfo f(path);
    return f.exists() ? f.isWritable() : QFileInfo(f.absolutePath()).isWritable();
}

QString WriteTemplate(const QTemporaryDir& dir, const QString& name, const QString& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
        return {};
    return path;
}

// psqlODBC's log switches live in the driver's own section: turn them off there when they are
// on and the file may be written; else say what stays on. Returns false on a failure.
bool DriverLogsOff(const QTemporaryDir& dir) {
    const Run query = Odbcinst({u"-q"_qs, u"-d"_qs, u"-n"_qs, kDriverName});
    static const QRegularExpression on(uR"(^\s*(CommLog|Debug)\s*=\s*[1-9])"_qs,
                                       QRegularExpression::MultilineOption |
                                           QRegularExpression::CaseInsensitiveOption);
    const bool registered = query.exitCode == 0;
    if (registered && !on.match(query.output).hasMatch())
        return true;
    const QString drivers = ConfigFile(u"DRIVERS"_qs);
    if (!Writable(drivers)) {
        if (!registered) {
            Say(stderr, u"ostravel-dsn: the driver [%1] is not in %2 (Debian package "
                        u"odbc-postgresql)"_qs.arg(kDriverName, drivers));
            return false;
        }
        Say(stderr, u"ostravel-dsn: warning: %1 turns on psqlODBC's log files for [%2] and I "
                    u"may not change it: set CommLog = 0 and Debug = 0 there (or run "
                    u"ostravel-dsn as root)"_qs.arg(drivers, kDriverName));
        return true;
    }
    // Installing a driver that is there rewrites its keys and counts one more user of it: the
    // count goes back down at once, so that removing the driver's package still removes it.
    const QString tmpl = WriteTemplate(dir, u"driver.ini"_qs, DriverTemplate());
    const Run install = Odbcinst({u"-i"_qs, u"-d"_qs, u"-f"_qs, tmpl});
    if (install.exitCode != 0) {
        Say(stderr, u"ostravel-dsn: odbcinst could not write the driver in %1: %2"_qs.arg(
                        drivers, install.output));
        return false;
    }
    if (registered) {
        const Run uncount = Odbcinst({u"-u"_qs, u"-d"_qs, u"-n"_qs, kDriverName});
        if (uncount.exitCode != 0) {
            Say(stderr, u"ostravel-dsn: odbcinst could not restore the driver's UsageCount in "
                        u"%1: %2"_qs.arg(drivers, uncount.output));
            return false;
        }
    }
    return true;
}

int Write(const DataSourceOptions& o) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        Say(stderr, u"ostravel-dsn: no temporary folder: "_qs + dir.errorString());
        return 1;
    }
    if (!DriverLogsOff(dir))
        return 1;
    const bool system = o.scope == DataSourceOptions::Scope::System;
    const QString file = ConfigFile(system ? u"SYSTEM DATA SOURCES"_qs : u"USER DATA SOURCES"_qs);
    // odbcinst fails to write a system data source into an odbc.ini that is not there yet.
    if (!file.isEmpty() && !QFileInfo::exists(file) && Writable(file)) {
        QFile empty(file);
        if (empty.open(QIODevice::WriteOnly))
            empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                 QFile::ReadOther);
    }
    const QString tmpl = WriteTemplate(dir, u"dsn.ini"_qs, DataSourceTemplate(o));
    // Installing a data source that is there replaces its whole section.
    const Run install =
        Odbcinst({u"-i"_qs, u"-s"_qs, system ? u"-l"_qs : u"-h"_qs, u"-f"_qs, tmpl});
    if (install.exitCode != 0) {
        Say(stderr, u"ostravel-dsn: odbcinst could not write the data source in %1: %2"_qs.arg(
                        file, install.output));
        return 1;
    }
    QStringList servers;
    for (const Server& s : o.servers)
        servers << u"server %1 port %2"_qs.arg(s.host).arg(s.port);
    Say(stdout,
        u"ostravel-dsn: wrote the %1 data source %2 in %3: %4, database %5%6"_qs.arg(
            system ? u"system"_qs : u"user"_qs, kDataSourceName, file, servers.join(u", "_qs),
            o.database,
            (o.fronts   ? u", through fronts (PgBouncer and HAProxy)"_qs
             : o.pooler ? u", through a pooler"_qs
                        : QString()) +
                (o.sslMode.isEmpty() ? QString() : u", sslmode "_qs + o.sslMode) +
                (o.sslRootCert.isEmpty() ? QString() : u", root certificate "_qs + o.sslRootCert)));
    return 0;
}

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
        module.dm->Open(); // refuses a server side older than the programs need
        module.qinsereLocaliz->ReadFirstColumn();
        version = ServerSideVersion(*module.dm);
        encryption = Encryption(*module.dm);
        module.dm->Close();
    } catch (const EDBEngineError& e) {
        const QString user = ParamValue(module.dm->Params, u"USER NAME"_qs);
        Say(stdout, u"failed: %1 as %2: %3"_qs.arg(
                        kDataSourceName, user,
                        DescribeEngineError(e, ParamValue(module.dm->Params, u"PASSWORD"_qs))));
        return 1;
    }
    Say(stdout,
        u"ok: %1 connects as %2 and reads the lookups; server side %3; %4"_qs.arg(
            kDataSourceName, ParamValue(module.dm->Params, u"USER NAME"_qs), version, encryption));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered =
            AnswerVersionOrHelp(argc, argv, "ostravel-dsn", HelpText()))
        return *answered;
    QCoreApplication app(argc, argv);
    const ParsedArguments parsed = ParseArguments(app.arguments().mid(1));
    if (!parsed.options) {
        Say(stderr, u"ostravel-dsn: "_qs + parsed.error);
        Say(stderr, UsageLine());
        return 2;
    }
    return parsed.options->action == DataSourceOptions::Action::Check ? Check()
                                                                      : Write(*parsed.options);
}
