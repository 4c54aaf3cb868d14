#include "platform/db/SystemLog.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include <syslog.h>
#include <unistd.h>

namespace engine {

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

} // namespace

// "PROGRAM[PID]: CATEGORY: LINE" on standard error, where a desktop session mixes the lines of
// many programs, and "CATEGORY: LINE" to syslog(3) under the program's name and process id (the
// journal on a systemd machine, the syslog daemon's files elsewhere).
void WriteSystemLogLine(const QString& text) {
    static const QByteArray program = ProgramName();
    const long long pid = getpid();
    std::fprintf(stderr, "%s[%lld]: %s\n", program.constData(), pid,
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
    static std::once_flag opened;
    // openlog keeps the pointer: the name lives as long as the program.
    std::call_once(opened, [] { openlog(program.constData(), LOG_PID, LOG_USER); });
    syslog(LOG_WARNING, "%s", text.toUtf8().constData());
}

} // namespace engine
