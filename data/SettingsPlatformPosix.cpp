#include "data/ConnectionSettings.h"
#include "data/SettingsPlatform.h"

#include <QFile>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

int FileMode(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

QString CurrentUserName() {
    if (const passwd* pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USERNAME", u"this user"_qs);
}

namespace {

QString OctalMode(int mode) {
    return u"%1"_qs.arg(mode, 4, 8, QChar(u'0'));
}

} // namespace

QStringList SettingsFileLocations(const QString& fileName) {
    // The user's folder first, then the system's in their order of importance.
    QStringList files;
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString& folder : folders)
        files.prepend(folder + u'/' + fileName);
    files.removeDuplicates();
    return files;
}

// libpq refuses a password file with any group or other bit alike.
std::optional<QString> SettingsFileRefusal(const QString& path, bool holdsPassword) {
    const int mode = FileMode(path);
    if (mode < 0)
        return std::nullopt;
    if (holdsPassword && (mode & 077) != 0)
        return u"The settings file %1 has a password line but its group or other users "
               u"have rights to it (mode %2); restrict it with: chmod 600 %1"_qs.arg(
                   path, OctalMode(mode));
    if ((mode & 022) != 0)
        return u"The settings file %1 may be changed by its group or other users (mode %2); "
               u"restrict it with: chmod go-w %1"_qs.arg(path, OctalMode(mode));
    return std::nullopt;
}

QString SettingsHelp() {
    return u"Settings ([database] user, password, login_timeout, statement_timeout):\n"
           u"  ~/.config/ostravel/connection.ini over /etc/xdg/ostravel/connection.ini, key by "
           u"key,\n"
           u"  or the one file OSTRAVEL_CONFIG names; OSTRAVEL_DB_USER and OSTRAVEL_DB_PASSWORD\n"
           u"  over both. A file with a password must have mode 600.\n"_qs;
}

} // namespace settings
