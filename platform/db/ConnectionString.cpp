#include "platform/db/ConnectionString.h"

#include "platform/db/EngineError.h"

#include <QRegularExpression>

#include <algorithm>

namespace engine {

namespace {

bool IsKey(const QString& key, const char* name) {
    return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

ConnectionOptions ReadConnectionOptions(const QString& aliasName, const QStringList& params) {
    ConnectionOptions o;
    o.dataSource = aliasName;
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1); // a password keeps its blanks
        if (IsKey(key, "ODBC DSN")) {
            if (!value.trimmed().isEmpty())
                o.dataSource = value.trimmed();
        } else if (IsKey(key, "DATABASE NAME")) {
            o.databaseName = value.trimmed();
        } else if (IsKey(key, "USER NAME")) {
            o.userName = value.trimmed();
        } else if (IsKey(key, "PASSWORD")) {
            o.password = value;
        } else if (IsKey(key, "OPEN MODE")) {
            o.readOnly = value.trimmed().compare(u"READ ONLY", Qt::CaseInsensitive) == 0;
        } else if (IsKey(key, "SQLPASSTHRU MODE")) {
            // "SHARED AUTOCOMMIT" commits each statement; "SHARED NOAUTOCOMMIT" and
            // "NOT SHARED" leave it to the program.
            const QString mode = value.trimmed().toUpper();
            o.autoCommit = mode.endsWith(u" AUTOCOMMIT") || mode == u"AUTOCOMMIT";
        } else if (IsKey(key, "MAX ROWS")) {
            bool ok = false;
            const long long n = value.trimmed().toLongLong(&ok);
            o.maxRows = ok && n > 0 ? static_cast<unsigned long>(n) : 0;
        } else if (IsKey(key, "ROWSET SIZE")) {
            bool ok = false;
            const int n = value.trimmed().toInt(&ok);
            o.rowsetSize = ok && n > 0 ? n : 1;
        }
    }
    return o;
}

qsizetype UnsendableAt(const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isNull() || c.isLowSurrogate())
            return i;
        if (c.isHighSurrogate()) {
            if (i + 1 == n || !text[i + 1].isLowSurrogate())
                return i;
            ++i;
        }
    }
    return -1;
}

QString ScrubSecret(QString text, const QString& secret) {
    static const QRegularExpression pwd(QStringLiteral(R"(PWD\s*=\s*(\{(?:[^}]|\}\})*\}|[^;]*))"),
                                        QRegularExpression::CaseInsensitiveOption);
    text.replace(pwd, QStringLiteral("PWD=********"));
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("********"));
    return text;
}

QString BraceValue(const QString& value) {
    QString out = value;
    out.replace(u'}', QStringLiteral("}}"));
    return u'{' + out + u'}';
}

namespace {

QString PlainValue(const char* what, const QString& value) {
    if (UnsendableAt(value) >= 0)
        throw EDBEngineError(
            u"The %1 \"%2\" holds a character that the connection string cannot carry (NUL or a "
            u"lone surrogate)"_qs.arg(QLatin1String(what), value),
            QStringLiteral("HY024"));
    for (const QChar c : value) {
        if (c == u';' || c == u'{' || c == u'}')
            throw EDBEngineError(
                u"The %1 \"%2\" holds a character that the connection string cannot carry (; { })"_qs
                    .arg(QLatin1String(what), value),
                QStringLiteral("HY024"));
    }
    return value;
}

} // namespace

QString LogsOffConnectionString(const QString& dataSource) {
    return u"DSN="_qs + PlainValue("data source name", dataSource) +
           u";Servername=/nonexistent/ostravel-logs-off;Port=1;pqopt=;SSLMode=disable;"
           u"UID=;PWD=;CommLog=0;Debug=0;"_qs;
}

QString BuildConnectionString(const ConnectionOptions& o) {
    // The driver would log in with less of the password, or another one: refuse, never show it.
    if (UnsendableAt(o.password) >= 0)
        throw EDBEngineError(QStringLiteral("The password holds a character that the connection "
                                            "string cannot carry (NUL or a lone surrogate)"),
                             QStringLiteral("HY024"));
    QString s = u"DSN="_qs + PlainValue("data source name", o.dataSource) + u';';
    if (!o.databaseName.isEmpty())
        s += u"DATABASE="_qs + PlainValue("database name", o.databaseName) + u';';
    s += u"UID="_qs + PlainValue("user name", o.userName) + u";PWD="_qs + BraceValue(o.password) +
         u';';
    if (o.statementTimeout > 0) {
        // psqlODBC sends SQL_ATTR_QUERY_TIMEOUT as "SET statement_timeout", which a data source
        // with IgnoreTimeout=1 would skip. That limit is the server's: a server that went away
        // while a statement waits is noticed by TCP keepalives, after KeepaliveTime seconds of
        // silence and (Linux) 9 unanswered probes KeepaliveInterval seconds apart: within the
        // statement's limit from 10 s up, 10 s below. A stopped but present server answers them.
        const int idle = std::max(1, o.statementTimeout / 3);
        const int interval = std::max(1, (o.statementTimeout - idle) / 9);
        s += u"IgnoreTimeout=0;KeepaliveTime=%1;KeepaliveInterval=%2;"_qs.arg(idle).arg(interval);
    }
    // psqlODBC's log files, which Debian's odbcinst.ini turns on for the driver: a world-readable
    // file per program start in the temporary folder. The connection's own keys win over it.
    s += u"CommLog=0;Debug=0;"_qs;
    // psqlODBC's default rolls back only a failed statement, which costs a SAVEPOINT before each
    // statement of a transaction (a round trip each). TDatabase ends the whole transaction on an
    // error anyway; the driver does the same with level 1 ("7.4-1"), and sends no savepoint.
    s += u"Protocol=7.4-1;"_qs;
    return s;
}

} // namespace engine
