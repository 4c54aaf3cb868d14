#include "data/ConnectionSettings.h"

#include "data/SettingsPlatform.h"
#include "platform/db/DBTables.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>

namespace settings {

namespace {

const QString kFileName = QStringLiteral("ostravel/connection.ini");

// Lines are read one at a time, so neither part can contain a line feed, and two different section
// and key pairs cannot run together into the same text.
QString MapKey(const QString& section, const QString& key) {
    return section.toLower() + u'\n' + key.toLower();
}

// Another user who may write the file chooses the login of whoever reads it; one who may read it
// learns the password.
void CheckPermissions(const QString& path, bool holdsPassword) {
    if (const std::optional<QString> refusal = SettingsFileRefusal(path, holdsPassword))
        throw EDBEngineError(*refusal, QStringLiteral("28000"));
}

// A time limit in whole seconds. Without a limit the program would wait for a server that
// stopped answering for as long as it is away, so 0 is refused like any other bad value.
int ReadSeconds(const SettingsFiles& files, const QString& key, int fallback) {
    // Value() rather than NonEmptyValue(), so an empty "login_timeout=" is refused below instead
    // of falling back. FileOf() picks the same entry, so the message names the file at fault.
    const std::optional<QString> value = files.Value(u"database"_qs, key);
    if (!value)
        return fallback;
    bool ok = false;
    // Text such as "1.5" or "30s" clears ok; the range test alone would not tell bad text from a
    // real 0.
    const int seconds = value->toInt(&ok);
    if (!ok || seconds < 1 || seconds > 3600)
        throw EDBEngineError(
            u"The settings file %1 gives %2=%3; it must be a whole number of seconds from 1 to "
            u"3600"_qs.arg(files.FileOf(u"database"_qs, key), key, *value),
            QStringLiteral("HY000"));
    return seconds;
}

// The files in the order they matter, the most important first.
QString Listed(const QStringList& files) {
    return QStringList(files.crbegin(), files.crend()).join(u", "_qs);
}

// Expects the final password to be empty. The environment is applied before this call, so a
// variable that is set here must be an empty one.
QString MissingPassword(const SettingsFiles& files) {
    if (qEnvironmentVariableIsSet("OSTRAVEL_DB_PASSWORD"))
        return u"no password was given: OSTRAVEL_DB_PASSWORD is empty"_qs;
    if (files.read.isEmpty())
        return u"no password was given: no settings file was found (looked for %1) and "
               u"OSTRAVEL_DB_PASSWORD is not set"_qs.arg(Listed(files.searched));
    return u"no password was given: the settings files read (%1) have no password in "
           u"[database] and OSTRAVEL_DB_PASSWORD is not set"_qs.arg(Listed(files.read));
}

} // namespace

SettingsFiles SettingsFiles::Read() {
    SettingsFiles files;
    if (qEnvironmentVariableIsSet("OSTRAVEL_CONFIG")) {
        const QString path = qEnvironmentVariable("OSTRAVEL_CONFIG");
        files.searched = {path};
        // A file named on purpose that is not there is a mistake of the installation: say so
        // rather than connect without a password and show only the server's refusal.
        if (!QFile::exists(path))
            throw EDBEngineError(
                u"The settings file %1 named by OSTRAVEL_CONFIG does not exist"_qs.arg(path),
                QStringLiteral("HY000"));
    } else {
        files.searched = SettingsFileLocations(kFileName);
    }
    for (const QString& path : files.searched) {
        if (!QFile::exists(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw EDBEngineError(
                u"The settings file %1 cannot be read: %2"_qs.arg(path, file.errorString()),
                QStringLiteral("HY000"));
        QMap<QString, Entry> mine;
        QTextStream in(&file);
        QString section;
        // Any password key counts, whatever its value, section or place: the file's last one
        // alone would let an earlier "password=secret" pass beside a later "password=".
        bool holdsPassword = false;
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
            if (eq < 0)
                continue;
            holdsPassword = holdsPassword ||
                            line.left(eq).trimmed().compare(u"password", Qt::CaseInsensitive) == 0;
            if (section.isEmpty())
                continue;
            // A password is all that follows the "=", a blank at either end included.
            const QString key = MapKey(section, line.left(eq).trimmed());
            const QString value = line.mid(eq + 1);
            mine.insert(
                key, Entry{key == MapKey(u"database"_qs, u"password"_qs) ? value : value.trimmed(),
                           path});
        }
        CheckPermissions(path, holdsPassword);
        for (auto it = mine.cbegin(); it != mine.cend(); ++it)
            files.values_[it.key()].append(it.value());
        files.read << path;
    }
    return files;
}

// The pointer leads into values_, so it must not outlive this object or a change to the map.
const SettingsFiles::Entry* SettingsFiles::Find(const QString& section, const QString& key,
                                                bool nonEmpty) const {
    const auto it = values_.constFind(MapKey(section, key));
    if (it == values_.cend())
        return nullptr;
    for (auto e = it->crbegin(); e != it->crend(); ++e) {
        // With "password=abc" in the system's file and "password=" in the user's, nonEmpty finds
        // "abc"; without it the user's empty entry is found.
        if (!nonEmpty || !e->value.isEmpty())
            return &*e;
    }
    return nullptr;
}

std::optional<QString> SettingsFiles::Value(const QString& section, const QString& key) const {
    const Entry* e = Find(section, key, false);
    return e ? std::optional<QString>(e->value) : std::nullopt;
}

QString SettingsFiles::NonEmptyValue(const QString& section, const QString& key) const {
    const Entry* e = Find(section, key, true);
    return e ? e->value : QString();
}

QString SettingsFiles::FileOf(const QString& section, const QString& key) const {
    const Entry* e = Find(section, key, false);
    return e ? e->file : QString();
}

ConnectionSettings LoadConnectionSettings() {
    const SettingsFiles files = SettingsFiles::Read();
    ConnectionSettings s;
    s.sourceFiles = files.read;
    s.userName = QStringLiteral("ulmar42");
    if (const QString user = files.NonEmptyValue(u"database"_qs, u"user"_qs); !user.isEmpty())
        s.userName = user;
    s.password = files.NonEmptyValue(u"database"_qs, u"password"_qs);
    // The member's default goes in as the fallback, so a missing key leaves the limit at 10
    // seconds here and 30 below.
    s.loginTimeout = ReadSeconds(files, u"login_timeout"_qs, s.loginTimeout);
    s.statementTimeout = ReadSeconds(files, u"statement_timeout"_qs, s.statementTimeout);
    // An empty user variable is ignored, whereas the password variable counts as soon as it is
    // set: an empty one replaces the files' password.
    if (!qEnvironmentVariable("OSTRAVEL_DB_USER").isEmpty())
        s.userName = qEnvironmentVariable("OSTRAVEL_DB_USER");
    if (qEnvironmentVariableIsSet("OSTRAVEL_DB_PASSWORD"))
        s.password = qEnvironmentVariable("OSTRAVEL_DB_PASSWORD");
    // No exception here: only the explanation is stored, and the caller decides whether to try the
    // login.
    if (s.password.isEmpty())
        s.missingPassword = MissingPassword(files);
    return s;
}

} // namespace settings
