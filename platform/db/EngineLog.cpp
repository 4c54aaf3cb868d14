#include "platform/db/EngineLog.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/SystemLog.h"

#include <QDateTime>
#include <QRegularExpression>

#include <exception>

namespace engine {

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

// The exception being handled on this thread when it is `error` itself, else null.
std::exception_ptr HandledAs(const EDBEngineError& error) {
    const std::exception_ptr handled = std::current_exception();
    if (!handled)
        return handled;
    try {
        std::rethrow_exception(handled);
    } catch (const EDBEngineError& e) {
        if (&e == &error)
            return handled;
    } catch (...) {
    }
    return nullptr;
}

} // namespace

void LogEngineError(const EDBEngineError& error, const QString& where, const QString& secret) {
    // An error thrown on goes on as the same object through every handler that logs it: the
    // first one gives its line. The last error logged stays with its thread until the next.
    thread_local std::exception_ptr lastLogged;
    const std::exception_ptr handled = HandledAs(error);
    if (handled && handled == lastLogged)
        return;
    lastLogged = handled;
    const QString line =
        u"%1 %2: %3"_qs.arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), where,
                            DescribeEngineError(error, secret));
    WriteLine(error.SettingsProblem() ? lcSettings() : lcEngine(), line);
}

} // namespace engine
