#include "tools/DataSource.h"

#include "tools/DataSourceWriter.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace dsn {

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

// A host that libpq can take from a host list: no blank (it ends the pqopt value) nor comma.
bool IsListableHost(const QString& host) {
    return !host.contains(u' ') && !host.contains(u',');
}

// The TLS modes a data source may ask for. libpq's disable, allow and prefer let a server that
// declines TLS ask for the password in clear: plain TCP is --no-tls, said on purpose.
const QStringList kSslModes = {u"require"_qs, u"verify-ca"_qs, u"verify-full"_qs};
const QStringList kPlainModes = {u"disable"_qs, u"allow"_qs, u"prefer"_qs};

bool IsSocketFolder(const Server& s) {
    return s.host.startsWith(u'/');
}

// The keys of the data source's connection target, in order.
QList<DataSourceKey> TargetKeys(const DataSourceOptions& o) {
    QList<DataSourceKey> keys;
    // libpq's options that psqlODBC has no key of its own for: the root certificate and the
    // channel binding. (sslmode has one, SSLMode; given in pqopt as well it "conflicts with
    // other ordinary option".)
    QString tls = o.sslRootCert.isEmpty() ? QString() : u" sslrootcert="_qs + o.sslRootCert;
    if (o.channelBinding)
        tls += u" channel_binding=require"_qs;
    if (o.servers.size() == 1) {
        const Server& s = o.servers.first();
        keys = {{u"Servername"_qs, s.host}, {u"Port"_qs, QString::number(s.port)}};
        if (!tls.isEmpty())
            keys.append({u"pqopt"_qs, tls.trimmed()});
    } else {
        // Several servers go to libpq in one pqopt line, without Servername and Port: psqlODBC
        // keeps at most 9 characters of Port, and a host= in pqopt conflicts with Servername. No
        // braces around the value in odbc.ini. libpq takes the first server that accepts writes,
        // giving up on one that does not answer after connect_timeout seconds.
        QStringList hosts, ports;
        for (const Server& s : o.servers) {
            hosts << s.host;
            ports << QString::number(s.port);
        }
        // Every front leads to the leader alone, so any front that answers will do: asking it
        // whether it takes writes would only cost a round trip per connection.
        const QString target = o.fronts ? QString() : u" target_session_attrs=read-write"_qs;
        keys.append({u"pqopt"_qs, u"host="_qs + hosts.join(u',') + u" port="_qs + ports.join(u',') +
                                      target + u" connect_timeout=5"_qs + tls});
    }
    if (!o.sslMode.isEmpty())
        keys.append({u"SSLMode"_qs, o.sslMode});
    // Every call is executed directly as the driver's unnamed statement, parsed, bound and run
    // in one exchange inside its transaction, which PgBouncer's transaction pooling keeps on one
    // server connection; the values travel as parameters, so that no other session of the
    // shared login reads them (a user's hash, a registration's id) in pg_stat_activity, as it
    // did with UseServerSidePrepare = 0, which writes them into the statement's text.
    if (o.pooler)
        keys.append({u"UseServerSidePrepare"_qs, u"1"_qs});
    return keys;
}

// "HOST" or "HOST:PORT" (one colon only, so that an IPv6 address goes whole, with --port).
std::optional<Server> ParseServer(const QString& text, int defaultPort) {
    if (!IsSafeValue(text))
        return std::nullopt;
    Server s{text, defaultPort};
    if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        const std::optional<int> port = ParsePort(text.mid(colon + 1));
        if (!port || colon == 0)
            return std::nullopt;
        s = Server{text.left(colon), *port};
    }
    return s;
}

// The TLS the data source asks for, from what was given. A Unix socket folder is this machine's
// own, where libpq uses no TLS: alone, it is written as given. Over the network TLS is the
// default and plain TCP the administrator's choice (--no-tls): libpq 15 gives the password in
// clear to any server that asks for it, unless the login is bound to the TLS channel (which
// the server must then have) or the server's certificate is verified. PgBouncer cannot bind it.
ParsedArguments WithTls(DataSourceOptions o) {
    if (std::all_of(o.servers.cbegin(), o.servers.cend(), IsSocketFolder))
        return {o, {}};
    if (o.plainTcp) {
        o.sslMode = u"disable"_qs;
        return {o, {}};
    }
    if (const auto socket = std::find_if(o.servers.cbegin(), o.servers.cend(), IsSocketFolder);
        socket != o.servers.cend())
        return {std::nullopt,
                u"%1 '%2' is a Unix socket folder, where TLS does not go, beside servers on the "
                u"network, which have it: list the network's alone, or give --no-tls"_qs.arg(
                    o.fronts ? u"--front"_qs : u"--server"_qs, socket->host)};
    if (o.sslMode.isEmpty())
        o.sslMode = o.sslRootCert.isEmpty() ? u"require"_qs : u"verify-full"_qs;
    if (!o.pooler) {
        o.channelBinding = true;
        return {o, {}};
    }
    if (!o.sslMode.startsWith(u"verify-"))
        return {std::nullopt,
                u"%1: PgBouncer cannot bind the login to TLS (channel binding), so only a "
                u"verified certificate keeps the password from a server that merely answers: "
                u"give --sslrootcert FILE, or --no-tls for plain TCP on purpose"_qs.arg(
                    o.fronts ? u"--front"_qs : u"--pooler"_qs)};
    return {o, {}};
}

} // namespace

QString UsageLine() {
    return u"usage: ostravel-dsn [--user-dsn | --system-dsn] --server HOST[:PORT] "
           u"[--server HOST[:PORT]...] [--port PORT] [--database NAME] [--pooler] "
           u"[--sslmode MODE] [--sslrootcert FILE | --no-tls] | "
           u"ostravel-dsn [--user-dsn | --system-dsn] --front HOST[:PORT] "
           u"[--front HOST[:PORT]...] [--port PORT] [--database NAME] [--sslmode MODE] "
           u"[--sslrootcert FILE | --no-tls] | "
           u"ostravel-dsn --check | ostravel-dsn --help | ostravel-dsn --version"_qs;
}

QString HelpText() {
    const WriterHelp where = DataSourceWriterHelp();
    return UsageLine() + u"\n\n"_qs + where.intro +
           u"or checks that the programs can connect with it.\n\n"
           u"  --server HOST[:PORT]  the server: a name, an address or a Unix socket folder;\n"
           u"                        given again, a standby (the writable server is taken)\n"
           u"  --front HOST[:PORT]   a front: PgBouncer in front of HAProxy, which leads to\n"
           u"                        the cluster's leader; given again, another front, taken\n"
           u"                        when the first does not answer (not with --server)\n"
           u"  --port PORT           the port of the servers given without one (default 5432,\n"
           u"                        6432 for fronts)\n"
           u"  --database NAME       the database (default ostravel)\n"
           u"  --pooler              the servers are PgBouncers in transaction pooling\n"
           u"  --sslmode MODE        libpq's TLS mode: require (the default over the network,\n"
           u"                        with the login bound to the TLS channel), verify-ca or\n"
           u"                        verify-full (the server's certificate and its host name\n"
           u"                        checked against --sslrootcert; the default with it)\n"
           u"  --sslrootcert FILE    the root certificate (PEM) that signed the server's\n"
           u"                        certificate (an absolute path); poolers and fronts need\n"
           u"                        it (PgBouncer cannot bind the login to TLS) or --no-tls\n"
           u"  --no-tls              plain TCP: whoever answers on the servers' address may\n"
           u"                        ask for the password in clear and gets it (see the\n"
           u"                        manual page)\n"_qs +
           where.scopes +
           u"  --check               connect as the programs do and print ok: or failed:\n"
           u"  --help                print this help and exit\n"
           u"  --version             print the version and exit\n\n"
           u"Exit status: 0 done (or the check connected), 1 failed, 2 bad arguments.\n"
           u"See ostravel-dsn(1).\n"_qs;
}

void Say(FILE* to, const QString& line) {
    std::fputs((line + u'\n').toLocal8Bit().constData(), to);
    std::fflush(to);
}

QString WrittenReport(const DataSourceOptions& o, const QString& where) {
    QStringList servers;
    for (const Server& s : o.servers)
        servers << u"server %1 port %2"_qs.arg(s.host).arg(s.port);
    return u"ostravel-dsn: wrote the %1 data source %2 in %3: %4, database %5%6"_qs.arg(
        o.scope == DataSourceOptions::Scope::System ? u"system"_qs : u"user"_qs, kDataSourceName,
        where, servers.join(u", "_qs), o.database,
        (o.fronts   ? u", through fronts (PgBouncer and HAProxy)"_qs
         : o.pooler ? u", through a pooler"_qs
                    : QString()) +
            (o.plainTcp            ? u", plain TCP without TLS"_qs
             : o.sslMode.isEmpty() ? QString()
                                   : u", sslmode "_qs + o.sslMode) +
            (o.channelBinding ? u", channel binding required"_qs : QString()) +
            (o.sslRootCert.isEmpty() ? QString() : u", root certificate "_qs + o.sslRootCert));
}

ParsedArguments ParseArguments(const QStringList& arguments) {
    DataSourceOptions o;
    bool check = false, scopeGiven = false, portGiven = false, databaseGiven = false;
    QStringList hosts; // as given, each parsed once --port (their default port) is known
    int port = 5432;
    const auto fail = [](const QString& why) { return ParsedArguments{std::nullopt, why}; };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        std::optional<QString> value;
        if (const qsizetype eq = name.indexOf(u'='); name.startsWith(u"--") && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        const bool takesValue = name == u"--server" || name == u"--front" || name == u"--port" ||
                                name == u"--database" || name == u"--sslmode" ||
                                name == u"--sslrootcert";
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
        } else if (name == u"--server" || name == u"--front") {
            if (!hosts.isEmpty() && o.fronts != (name == u"--front"))
                return fail(u"--server and --front exclude each other"_qs);
            o.fronts = name == u"--front";
            if (hosts.contains(*value))
                return fail(u"%1 '%2' given twice"_qs.arg(name, *value));
            hosts << *value;
        } else if (name == u"--pooler") {
            o.pooler = true;
        } else if (name == u"--no-tls") {
            o.plainTcp = true;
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
        } else if (name == u"--sslmode") {
            if (kPlainModes.contains(*value))
                return fail(
                    u"--sslmode '%1' lets a server that declines TLS ask for the password "
                    u"in clear: give one of %2, or --no-tls for plain TCP on purpose"_qs.arg(
                        *value, kSslModes.join(u", ")));
            if (!kSslModes.contains(*value))
                return fail(
                    u"--sslmode '%1' is not one of %2"_qs.arg(*value, kSslModes.join(u", ")));
            o.sslMode = *value;
        } else if (name == u"--sslrootcert") {
            // A blank, quote or backslash would need libpq's quoting inside pqopt.
            const QFileInfo file(*value);
            if (!IsSafeValue(*value) || value->contains(QRegularExpression(uR"([\s'\\])"_qs)) ||
                !file.isAbsolute())
                return fail(u"--sslrootcert '%1' is not an absolute path without blanks, quotes "
                            u"or backslashes"_qs.arg(*value));
            if (!file.isFile() || !file.isReadable())
                return fail(u"--sslrootcert '%1' is not a readable file"_qs.arg(*value));
            o.sslRootCert = *value;
        } else {
            return fail(u"unknown argument '%1'"_qs.arg(arguments[i]));
        }
    }
    // sslMode is what was given until WithTls gives the default.
    if (o.plainTcp && (!o.sslMode.isEmpty() || !o.sslRootCert.isEmpty()))
        return fail(u"--no-tls excludes --sslmode and --sslrootcert"_qs);
    if (!o.sslRootCert.isEmpty() && !o.sslMode.isEmpty() && !o.sslMode.startsWith(u"verify-"))
        return fail(u"--sslrootcert needs --sslmode verify-ca or verify-full"_qs);
    if (check) {
        if (!hosts.isEmpty() || scopeGiven || portGiven || databaseGiven || o.pooler ||
            !o.sslMode.isEmpty() || !o.sslRootCert.isEmpty() || o.plainTcp)
            return fail(u"--check takes no other argument"_qs);
        o.action = DataSourceOptions::Action::Check;
        return {o, {}};
    }
    if (hosts.isEmpty())
        return fail(u"--server or --front is missing"_qs);
    if (o.fronts) {
        if (o.pooler)
            return fail(u"--front is a pooler already: --pooler goes with --server"_qs);
        o.pooler = true;
        if (!portGiven)
            port = 6432;
    }
    for (const QString& host : hosts) {
        const std::optional<Server> s = ParseServer(host, port);
        if (!s || (hosts.size() > 1 && !IsListableHost(s->host)))
            return fail(u"%1 '%2' is not a host name or HOST:PORT"_qs.arg(
                o.fronts ? u"--front"_qs : u"--server"_qs, host));
        o.servers << *s;
    }
    return WithTls(o);
}

QList<DataSourceKey> DataSourceKeys(const DataSourceOptions& o, const QString& driver) {
    QList<DataSourceKey> keys = {{u"Description"_qs, u"Ostravel (Orvanto and Quelbrin)"_qs},
                                 {u"Driver"_qs, driver}};
    keys << TargetKeys(o);
    keys << DataSourceKey{u"Database"_qs, o.database} << DataSourceKey{u"CommLog"_qs, u"0"_qs}
         << DataSourceKey{u"Debug"_qs, u"0"_qs};
    return keys;
}

QString DataSourceTemplate(const DataSourceOptions& o) {
    QStringList lines = {u'[' + kDataSourceName + u']'};
    for (const auto& [key, value] : DataSourceKeys(o, kDriverName))
        lines << key + u" = "_qs + value;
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

} // namespace dsn
