#include "platform/db/EngineLog.h"

#include "platform/db/ConnectionString.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <mutex>

#ifdef Q_OS_UNIX
#include <syslog.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcEngine, "ostravel.db")
Q_LOGGING_CATEGORY(lcSettings, "ostravel.settings")

QString DescribeEngineError(const EDBEngineError& error, const QString& secret) {
    QString message = ScrubSecret(error.Message(), secret);
    static const QRegularExpression lineBreak(uR"(\s*[\r\n]\s*)"_qs);
    message.replace(lineBreak, u" | "_qs);
    return u"SQLSTATE %1, native %2: %3"_qs.arg(error.SqlState().isEmpty() ? u"-"_qs
                                                                           : error.SqlState(),
                                                QString::number(error.NativeError()), message);
}

namespace {

// The program's name as the user started it ("Orvanto"), for the log's identity.
QByteArray ProgramName() {
    if (QCoreApplication::instance() && !QCoreApplication::applicationName().isEmpty())
        return QCoreApplication::applicationName().toLocal8Bit();
#ifdef __GLIBC__
    return QByteArray(program_invocation_short_name);
#else
    return QByteArrayLiteral("ostravel");
#endif
}

// "PROGRAM[PID]: CATEGORY: LINE" on standard error, where a desktop session mixes the lines of
// many programs, and "CATEGORY: LINE" to syslog(3) under the program's name and process id (the
// journal on a systemd machine, the syslog daemon's files elsewhere).
void WriteLine(const QLoggingCategory& category, const QString& line) {
    if (!category.isWarningEnabled())
        return;
    const QString text = QString::fromLatin1(category.categoryName()) + u": "_qs + line;
    static const QByteArray program = ProgramName();
#ifdef Q_OS_UNIX
    const long long pid = getpid();
#else
    const long long pid = QCoreApplication::applicationPid();
#endif
    std::fprintf(stderr, "%s[%lld]: %s\n", program.constData(), pid,
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
#ifdef Q_OS_UNIX
    static std::once_flag opened;
    // openlog keeps the pointer: the name lives as long as the program.
    std::call_once(opened, [] { openlog(program.constData(), LOG_PID, LOG_USER); });
    syslog(LOG_WARNING, "%s", text.toUtf8().constData());
#endif
}

} // namespace

void LogEngineError(const EDBEngineError& error, const QString& where, const QString& secret) {
    if (error.Logged())
        return;
    error.MarkLogged();
    const QString line =
        u"%1 %2: %3"_qs.arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), where,
                            DescribeEngineError(error, secret));
    WriteLine(error.SettingsProblem() ? lcSettings() : lcEngine(), line);
}
