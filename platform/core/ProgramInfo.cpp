#include "platform/core/ProgramInfo.h"

#include <cstdio>
#include <cstring>

namespace core {

QString ProgramVersion() {
    return QStringLiteral(OSTRAVEL_VERSION);
}

std::optional<int> AnswerVersionOrHelp(int argc, char** argv, const char* name,
                                       const QString& help) {
    if (argc < 2 || !argv || !argv[1])
        return std::nullopt;
    QString answer;
    if (std::strcmp(argv[1], "--version") == 0)
        answer = QString::fromUtf8(name) + u' ' + ProgramVersion() + u'\n';
    else if (std::strcmp(argv[1], "--help") == 0)
        answer = help;
    else
        return std::nullopt;
    std::fputs(answer.toLocal8Bit().constData(), stdout);
    // Flushing here lets a failed write turn into exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace core
