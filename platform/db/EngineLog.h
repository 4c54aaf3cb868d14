#pragma once

// One line for every engine error and every settings problem, under one of Qt's logging
// categories (QT_LOGGING_RULES="ostravel.*=false" silences them): on standard error as
// "PROGRAM[PID]: CATEGORY: ...", and to the system log through syslog(3) with the program's name
// and process id (on Windows the Event Log: platform/db/SystemLog.h). The dialogs stay as they
// are; the line is where an administrator finds the reason.

#include "platform/db/EngineError.h"

#include <QLoggingCategory>

namespace engine {

Q_DECLARE_LOGGING_CATEGORY(lcEngine)   // "ostravel.db"
Q_DECLARE_LOGGING_CATEGORY(lcSettings) // "ostravel.settings"

// "SQLSTATE <state>, native <code>: <message on one line>", with `secret` (the password) and
// every "PWD=" value blotted out.
QString DescribeEngineError(const EDBEngineError& error, const QString& secret);

// Logs "<UTC time stamp> <where>: " and the description under the error's category. Writes
// nothing for a category turned off, nor, called while the error is handled (a catch of it),
// for an error thrown on from a handler on this thread that has already logged it.
void LogEngineError(const EDBEngineError& error, const QString& where, const QString& secret);

} // namespace engine
