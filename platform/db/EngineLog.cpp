#include "platform/db/EngineLog.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/SystemLog.h"

#include <QDateTime>
#include <QRegularExpression>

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

void WriteLine(const QLoggingCategory& category, const QString& line) {
    if (!category.isWarningEnabled())
        return;
    WriteSystemLogLine(QString::fromLatin1(category.categoryName()) + u": "_qs + line);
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
