#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace settings {

// The settings files, merged key by key. Without OSTRAVEL_CONFIG they are the system-wide files
// ("ostravel/connection.ini" in each of XDG_CONFIG_DIRS, default /etc/xdg) under the user's own
// (the same name in XDG_CONFIG_HOME, default ~/.config): for each key of each [section] the
// user's file wins over the system's, and a file that does not exist gives nothing.
// OSTRAVEL_CONFIG names the one file read instead, which must exist.
//
// Refused (EDBEngineError, naming the file and the chmod that fixes it): a file that its group
// or other users may write, and a file with a password key (any "password =" line, whatever its
// value, section or place in the file) that its group or other users have any right to, as libpq
// does for its password file. Also a file
// that exists but cannot be read, and a missing OSTRAVEL_CONFIG file.
class SettingsFiles {
public:
    static SettingsFiles Read();

    // The value of the file read last that has the key; section and key without regard to case.
    // Values are read literally to the end of the line: QSettings would take "," as a list
    // separator and quotes as syntax, and a password may hold both. The blanks around a value
    // are left out, but for [database] password: it is all that follows the "=", so that a
    // password may begin or end with a blank, as in OSTRAVEL_DB_PASSWORD.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    // The same, skipping files that give the key an empty value: an empty text when none has one.
    QString NonEmptyValue(const QString& section, const QString& key) const;
    // The file that gave Value(), or an empty text.
    QString FileOf(const QString& section, const QString& key) const;

    QStringList searched; // the files looked for, the lowest precedence first
    QStringList read;     // those of them that exist and were read

private:
    struct Entry {
        QString value;
        QString file;
    };
    const Entry* Find(const QString& section, const QString& key, bool nonEmpty) const;
    QMap<QString, QList<Entry>> values_; // "section\nkey" in lower case: one entry per file
};

// The two settings of the deployment: the database user name and its password, from the
// [database] section of the settings files; the environment variables OSTRAVEL_DB_USER and
// OSTRAVEL_DB_PASSWORD win over the files. An empty user name or password in a file gives none,
// so the next file down may; the user name defaults to "ulmar42", the password has none.
//
// The same section gives the time limits, in whole seconds: login_timeout (to connect, default
// 10) and statement_timeout (one statement, default 30).
struct ConnectionSettings {
    QString userName;
    QString password;
    QStringList sourceFiles; // the settings files read, the lowest precedence first
    int loginTimeout = 10;
    int statementTimeout = 30;
    // When no password was given anywhere: where none was found, for the message of a login
    // that the server refuses. Empty when there is a password.
    QString missingPassword;
};

// Throws EDBEngineError for the files' faults above and when a time limit is not a whole number
// of seconds from 1 to 3600 (the message names the file and the key). Called while connecting,
// the error gets its line in the log under ostravel.settings.
ConnectionSettings LoadConnectionSettings();

// Where the settings come from, in a few lines for the programs' --help.
QString SettingsHelp();

} // namespace settings
