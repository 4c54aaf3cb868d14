#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace settings {

// What differs by platform in the settings files: where they live, which rights they may have
// and whom they are read for. One implementation each: SettingsPlatformPosix.cpp (the XDG folders,
// the mode bits) and SettingsPlatformWindows.cpp (%PROGRAMDATA% and %APPDATA%, the file's ACL).

// The files named fileName ("ostravel/connection.ini") read when no file is named on purpose,
// the lowest precedence first: the system's, then the user's.
QStringList SettingsFileLocations(const QString& fileName);

// Why the file's rights refuse it, with the command that fixes them, or nothing: another user
// who may change the file chooses the login of whoever reads it, one who may read a file that
// has a password line (holdsPassword) learns the password. A file whose rights cannot be read is
// not refused here (opening it fails, or it is not there).
std::optional<QString> SettingsFileRefusal(const QString& path, bool holdsPassword);

// The file's permission bits (POSIX mode & 07777, e.g. 0644), or -1 when it has none to give: it
// cannot be stat'ed, or the system is Windows, whose files have ACLs instead.
int FileMode(const QString& path);

// The name of the user the program runs as, for messages that say whose rights fall short.
QString CurrentUserName();

} // namespace settings
