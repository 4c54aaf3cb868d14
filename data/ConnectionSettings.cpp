#include "data/ConnectionSettings.h"

#include "data/FilePermissions.h"
#include "platform/db/DBTables.h"

#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <optional>

namespace {

QString SettingsFilePath() {
    if (qEnvironmentVariableIsSet("OSTRAVEL_CONFIG"))
        return qEnvironmentVariable("OSTRAVEL_CONFIG");
    // The user's configuration folder first, then the system-wide ones (/etc/xdg).
    return QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                  QStringLiteral("ostravel/connection.ini"));
}

struct FileValues {
    bool hasUser = false;
    bool hasPassword = false;
    QString user;
    QString password;
    std::optional<int> loginTimeout;
    std::optional<int> statementTimeout;
};

// A time limit in whole seconds. Without a limit the program would wait for a server that
// stopped answering for as long as it is away, so 0 is refused like any other bad value.
int ReadSeconds(const QString& path, const QString& key, const QString& value) {
    bool ok = false;
    const int seconds = value.toInt(&ok);
    if (!ok || seconds < 1 || seconds > 3600)
        throw EDBEngineError(
            u"The settings file %1 gives %2=%3; it must be a whole number of seconds from 1 to "
            u"3600"_qs.arg(path, key, value),
            QStringLiteral("HY000"));
    return seconds;
}

// The [database] section's "user" and "password" lines, read literally: QSettings would take a
// "," as a list separator and quotes as syntax, and a password may hold both.
FileValues ReadSettingsFile(const QString& path) {
    FileValues v;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EDBEngineError(
            u"The settings file %1 cannot be read: %2"_qs.arg(path, file.errorString()),
            QStringLiteral("HY000"));
    QTextStream in(&file);
    QString section;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || section.compare(u"database", Qt::CaseInsensitive) != 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.compare(u"user", Qt::CaseInsensitive) == 0) {
            v.hasUser = true;
            v.user = value;
        } else if (key.compare(u"password", Qt::CaseInsensitive) == 0) {
            v.hasPassword = true;
            v.password = value;
        } else if (key.compare(u"login_timeout", Qt::CaseInsensitive) == 0) {
            v.loginTimeout = ReadSeconds(path, key, value);
        } else if (key.compare(u"statement_timeout", Qt::CaseInsensitive) == 0) {
            v.statementTimeout = ReadSeconds(path, key, value);
        }
    }
    return v;
}

} // namespace

ConnectionSettings LoadConnectionSettings() {
    ConnectionSettings s;
    s.userName = QStringLiteral("ulmar42");
    const QString path = SettingsFilePath();
    // A file named on purpose that is not there is a mistake of the installation: say so rather
    // than connect without a password and show only the server's refusal.
    if (qEnvironmentVariableIsSet("OSTRAVEL_CONFIG") && !path.isEmpty() && !QFile::exists(path)) {
        const QString message =
            u"The settings file %1 named by OSTRAVEL_CONFIG does not exist"_qs.arg(path);
        throw EDBEngineError(message, QStringLiteral("HY000"));
    }
    if (!path.isEmpty() && QFile::exists(path)) {
        const FileValues file = ReadSettingsFile(path);
        if (file.hasPassword && !file.password.isEmpty() && IsReadableByOthers(path)) {
            const QString message =
                u"The settings file %1 holds the database password but other users can read "
                u"it; restrict it with: chmod 600 %1"_qs.arg(path);
            throw EDBEngineError(message, QStringLiteral("28000"));
        }
        s.sourceFile = path;
        if (file.hasUser && !file.user.isEmpty())
            s.userName = file.user;
        if (file.hasPassword)
            s.password = file.password;
        s.loginTimeout = file.loginTimeout.value_or(s.loginTimeout);
        s.statementTimeout = file.statementTimeout.value_or(s.statementTimeout);
    }
    if (qEnvironmentVariableIsSet("OSTRAVEL_DB_USER") &&
        !qEnvironmentVariable("OSTRAVEL_DB_USER").isEmpty())
        s.userName = qEnvironmentVariable("OSTRAVEL_DB_USER");
    if (qEnvironmentVariableIsSet("OSTRAVEL_DB_PASSWORD"))
        s.password = qEnvironmentVariable("OSTRAVEL_DB_PASSWORD");
    return s;
}
