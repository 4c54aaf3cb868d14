// The data source in odbcinst's files (odbc.ini, odbcinst.ini), written through odbcinst.
#include "tools/DataSourceWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace dsn {

namespace {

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

} // namespace

WriterHelp DataSourceWriterHelp() {
    return {
        u"Writes the ODBC data source varzelia_odbc_dbgrad of Orvanto and Quelbrin through\n"
        u"odbcinst (psqlODBC's Unicode driver, its log files off), replacing an older one;\n"_qs,
        u"  --user-dsn            into the user's data sources (~/.odbc.ini or ODBCINI; the\n"
        u"                        default)\n"
        u"  --system-dsn          into the system's (/etc/odbc.ini; needs root)\n"_qs};
}

int WriteDataSource(const DataSourceOptions& o) {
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
    Say(stdout, WrittenReport(o, file));
    return 0;
}

} // namespace dsn
