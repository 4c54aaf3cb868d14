#include "platform/db/EngineLog.h"

#include "platform/db/ConnectionString.h"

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

void LogEngineError(const EDBEngineError& error, const QString& where, const QString& secret) {
    if (error.Logged())
        return;
    error.MarkLogged();
    const QString line =
        u"%1 %2: %3"_qs.arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), where,
                            DescribeEngineError(error, secret));
    if (error.SettingsProblem())
        qCWarning(lcSettings).noquote() << line;
    else
        qCWarning(lcEngine).noquote() << line;
}
