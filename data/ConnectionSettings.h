#pragma once

#include <QString>

// The two settings of the deployment: the database user name and its password. Read from the
// settings file (OSTRAVEL_CONFIG, else the user's configuration folder "ostravel/connection.ini",
// else the system-wide one), section [database], keys user and password; the environment
// variables OSTRAVEL_DB_USER and OSTRAVEL_DB_PASSWORD override the file. The user name defaults to
// "ulmar42"; the password has no default.
struct ConnectionSettings {
    QString userName;
    QString password;
    QString sourceFile; // the file read, empty when none
};

// Throws EDBEngineError when a settings file that holds a password is readable by group or
// others (the message names the file and the fix), when the file exists but cannot be read, and
// when the file named by OSTRAVEL_CONFIG does not exist. Called while connecting, the error gets
// its line in the log under ostravel.settings.
ConnectionSettings LoadConnectionSettings();
