#include "tools/DataSource.h"

namespace {

// A value odbc.ini cannot carry: it would end its line, its key or open a section.
bool IsSafeValue(const QString& value) {
    if (value.isEmpty() || value.trimmed() != value)
        return false;
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c == u';' || c == u'{' || c == u'}' || c == u'[' || c == u']' ||
            c == u'=')
            return false;
    }
    return true;
}

std::optional<int> ParsePort(const QString& text) {
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535 || text != QString::number(port))
        return std::nullopt;
    return port;
}

// The "key = value" lines of the data source's connection target.
QStringList TargetKeys(const DataSourceOptions& o) {
    // One server today. Several would go into one pqopt line instead
    // ("host=h1,h2 port=p1,p2 target_session_attrs=read-write", without Servername and Port):
    // psqlODBC keeps at most 9 characters of Port.
    const Server& s = o.servers.first();
    return {u"Servername = "_qs + s.host, u"Port = "_qs + QString::number(s.port)};
}

} // namespace

QString UsageLine() {
    return u"usage: ostravel-dsn [--user-dsn | --system-dsn] --server HOST [--port PORT] "
           u"[--database NAME] | ostravel-dsn --check"_qs;
}

ParsedArguments ParseArguments(const QStringList& arguments) {
    DataSourceOptions o;
    bool check = false, scopeGiven = false, portGiven = false, databaseGiven = false;
    std::optional<QString> host;
    int port = 5432;
    const auto fail = [](const QString& why) { return ParsedArguments{std::nullopt, why}; };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        std::optional<QString> value;
        if (const qsizetype eq = name.indexOf(u'='); name.startsWith(u"--") && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        const bool takesValue = name == u"--server" || name == u"--port" || name == u"--database";
        if (takesValue && !value) {
            if (i + 1 >= arguments.size())
                return fail(name + u" needs a value"_qs);
            value = arguments[++i];
        } else if (!takesValue && value) {
            return fail(name + u" takes no value"_qs);
        }
        if (name == u"--check") {
            check = true;
        } else if (name == u"--user-dsn" || name == u"--system-dsn") {
            const auto scope = name == u"--user-dsn" ? DataSourceOptions::Scope::User
                                                     : DataSourceOptions::Scope::System;
            if (scopeGiven && scope != o.scope)
                return fail(u"--user-dsn and --system-dsn exclude each other"_qs);
            o.scope = scope;
            scopeGiven = true;
        } else if (name == u"--server") {
            if (host)
                return fail(u"--server given twice"_qs);
            if (!IsSafeValue(*value))
                return fail(u"--server '%1' is not a host name"_qs.arg(*value));
            host = *value;
        } else if (name == u"--port") {
            const std::optional<int> p = ParsePort(*value);
            if (!p)
                return fail(u"--port '%1' is not a port number (1-65535)"_qs.arg(*value));
            port = *p;
            portGiven = true;
        } else if (name == u"--database") {
            if (!IsSafeValue(*value))
                return fail(u"--database '%1' is not a database name"_qs.arg(*value));
            o.database = *value;
            databaseGiven = true;
        } else {
            return fail(u"unknown argument '%1'"_qs.arg(arguments[i]));
        }
    }
    if (check) {
        if (host || scopeGiven || portGiven || databaseGiven)
            return fail(u"--check takes no other argument"_qs);
        o.action = DataSourceOptions::Action::Check;
        return {o, {}};
    }
    if (!host)
        return fail(u"--server is missing"_qs);
    o.servers = {Server{*host, port}};
    return {o, {}};
}

QString DataSourceTemplate(const DataSourceOptions& o) {
    QStringList lines = {u'[' + kDataSourceName + u']',
                         u"Description = Ostravel (Orvanto and Quelbrin)"_qs,
                         u"Driver = "_qs + kDriverName};
    lines << TargetKeys(o);
    lines << u"Database = "_qs + o.database << u"CommLog = 0"_qs << u"Debug = 0"_qs;
    return lines.join(u'\n') + u'\n';
}

QString DriverTemplate() {
    return QStringList{u'[' + kDriverName + u']',
                       u"Description = PostgreSQL ODBC driver (Unicode version)"_qs,
                       u"Driver = psqlodbcw.so"_qs,
                       u"Setup = libodbcpsqlS.so"_qs,
                       u"CommLog = 0"_qs,
                       u"Debug = 0"_qs}
               .join(u'\n') +
           u'\n';
}
