#pragma once

#include <QString>

// The two settings of the deployment: the database user name and its password. Read from the
// settings file (OSTRAVEL_CONFIG, else the user's configuration folder "ostravel/connection.ini",
// else the system-wide one), section [database], keys user and password; the environment
// variables OSTRAVEL_DB_USER and OSTRAVEL_DB_PASSWORD override the file. The user name defaults to
// "ulmar42"; the password has no default.
//
// The same section gives the time limits, in whole seconds: login_timeout (to connect, default
// 10) and statement_timeout (one statement, default 30).
struct ConnectionSettings {
    QString userName;
    QString password;
    QString sourceFile; // the file read, empty when none
    int loginTimeout = 10;
    int statementTimeout = 30;
};

// Throws EDBEngineError when a settings file that holds a password is readable by group or
// others (the message names the file and the fix), when the file exists but cannot be read,
// when the file named by OSTRAVEL_CONFIG does not exist, and when a time limit is not a whole
// number of seconds from 1 to 3600 (the message names the file and the key). Called while
// connecting, the error gets its line in the log under ostravel.settings.
ConnectionSettings LoadConnectionSettings();
