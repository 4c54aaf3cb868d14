#pragma once

// What ostravel-dsn writes: the data source varzelia_odbc_dbgrad on psqlODBC's Unicode driver,
// and that driver's own section with psqlODBC's log files off. Texts in odbcinst's template
// format ("[name]" then "key = value" lines).

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <utility>

namespace dsn {

inline const QString kDataSourceName = QStringLiteral("varzelia_odbc_dbgrad");
inline const QString kDriverName = QStringLiteral("PostgreSQL Unicode");

struct Server {
    QString host; // a host name, an address or a Unix socket folder
    int port = 5432;
};

struct DataSourceOptions {
    enum class Action { Write, Check } action = Action::Write;
    enum class Scope { User, System } scope = Scope::User;
    QList<Server> servers; // several: a primary and its standbys, the writable one is taken
    QString database = QStringLiteral("ostravel");
    bool pooler = false; // the servers are PgBouncers in transaction pooling
    // The servers are fronts (PgBouncer in front of HAProxy, which leads to the cluster's
    // leader alone): the first one that answers is taken, without asking whether it takes
    // writes. Implies pooler.
    bool fronts = false;
    // TLS, as written: libpq's sslmode (require, verify-ca or verify-full for servers on the
    // network; disable with plainTcp; empty for Unix socket folders alone, where TLS does not
    // go), the root certificate that verifies the server's (verify-ca, verify-full), and
    // whether the SCRAM login must be bound to the TLS channel (channel_binding=require), so
    // that a server that merely answers, with a certificate of its own, gets no password.
    QString sslMode;
    QString sslRootCert;
    bool channelBinding = false;
    bool plainTcp = false; // --no-tls: the administrator chose plain TCP
};

// The options of a command line (without the program's name), or the reason it is wrong.
struct ParsedArguments {
    std::optional<DataSourceOptions> options;
    QString error;
};
ParsedArguments ParseArguments(const QStringList& arguments);
QString UsageLine();
// The usage line, every option with what it does, the exit codes (for --help).
QString HelpText();

// Prints line and a line break on `to` (stdout, stderr) at once.
void Say(FILE* to, const QString& line);
// The line that says what was written where (`where`: the file or registry key).
QString WrittenReport(const DataSourceOptions& options, const QString& where);

// One key of the data source and its value.
using DataSourceKey = std::pair<QString, QString>;
// The data source's keys in order, its Driver key's value given: a driver's name in odbc.ini,
// the driver's file where Windows keeps data sources.
QList<DataSourceKey> DataSourceKeys(const DataSourceOptions& options, const QString& driver);
// The data source's section, ready for `odbcinst -i -s -f`.
QString DataSourceTemplate(const DataSourceOptions& options);
// The driver's section, ready for `odbcinst -i -d -f`: psqlODBC reads its CommLog and Debug
// switches from here whatever the data source says.
QString DriverTemplate();

} // namespace dsn
