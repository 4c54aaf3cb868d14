#include "platform/db/EngineLog.h"

#include "platform/db/Odbc.h"

#include <QDateTime>

Q_LOGGING_CATEGORY(lcEngine, "ostravel.db")
Q_LOGGING_CATEGORY(lcSettings, "ostravel.settings")

void LogEngineError(const EDBEngineError& error, const QString& where, const QString& secret) {
    if (error.Logged())
        return;
    error.MarkLogged();
    QString message = ScrubSecret(error.Message(), secret);
    message.replace(u"\r\n"_qs, u" | "_qs).replace(u'\n', u" | "_qs).replace(u'\r', u" | "_qs);
    const QString line = u"%1 %2: SQLSTATE %3, native %4: %5"_qs.arg(
        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), where,
        error.SqlState().isEmpty() ? u"-"_qs : error.SqlState(),
        QString::number(error.NativeError()), message);
    if (error.SettingsProblem())
        qCWarning(lcSettings).noquote() << line;
    else
        qCWarning(lcEngine).noquote() << line;
}
