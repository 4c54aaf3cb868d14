#include "platform/db/SystemLog.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

#include <windows.h>

namespace engine {

namespace {

// The program's name ("Orvanto"): the application's, else its executable's without ".exe".
QString ProgramName() {
    if (QCoreApplication::instance() && !QCoreApplication::applicationName().isEmpty())
        return QCoreApplication::applicationName();
    wchar_t path[MAX_PATH] = {};
    const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const QString name = QFileInfo(QString::fromWCharArray(path, int(size))).completeBaseName();
    return name.isEmpty() ? u"ostravel"_qs : name;
}

} // namespace

// "PROGRAM[PID]: CATEGORY: LINE" on standard error when the program has one (a windowed program
// started from Explorer has none), and "CATEGORY: LINE" as a warning in the Application log
// under the program's name as event source. Without the source registered (the installer's
// part) the Event Viewer still shows the line, below its note that the source's message file is
// missing.
void WriteSystemLogLine(const QString& text) {
    static const QString program = ProgramName();
    const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    if (standardError && standardError != INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "%s[%lu]: %s\n", program.toLocal8Bit().constData(),
                     GetCurrentProcessId(), text.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    static const HANDLE source = RegisterEventSourceW(nullptr, program.toStdWString().c_str());
    if (!source)
        return;
    const std::wstring line = text.toStdWString();
    LPCWSTR strings[] = {line.c_str()};
    ReportEventW(source, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
}

} // namespace engine
