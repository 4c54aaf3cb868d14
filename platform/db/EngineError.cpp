#include "platform/db/EngineError.h"

#include <initializer_list>

namespace engine {

namespace {

bool Says(const QString& message, std::initializer_list<const char16_t*> words) {
    for (const char16_t* w : words)
        if (message.contains(QString::fromUtf16(w), Qt::CaseInsensitive))
            return true;
    return false;
}

ErrorKind Classify(const QString& state, const QString& message, Origin origin) {
    const QString cls = state.left(2);
    // The classes of a failure that is no refusal: the connection (08), the server's operator
    // (57), the driver (HY), the server's internals (XX), none at all, and a warning (01) that
    // the engine does not take for a success (a commit's: Odbc.cpp).
    const bool noRefusal = cls.isEmpty() || cls == u"08" || cls == u"57" || cls == u"HY" ||
                           cls == u"XX" || cls == u"01";
    // The server's statement limit and the driver's limits say so by SQLSTATE; a connect's limit
    // (libpq's, in the server's language), and on an open connection a pooler's query limit
    // ("query_timeout"), in words.
    const bool timedOut =
        state == u"57014" || state.startsWith(u"HYT") ||
        (origin == Origin::Connect ? cls == u"08" && Says(message, {u"timeout", u"tempo"})
                                   : noRefusal && Says(message, {u"timeout"}));
    if (origin == Origin::Statement && timedOut)
        return ErrorKind::TimedOut;
    // psqlODBC reports every failed connect as 08001: the server's words tell which.
    if (cls == u"28" ||
        (state == u"08001" && Says(message, {u"authentication", u"autenticação", u"pg_hba.conf"})))
        return ErrorKind::LoginRefused;
    if (timedOut)
        return ErrorKind::TimedOut;
    if (state == u"08S01" || state == u"08003" || state == u"08006" || state == u"57P01" ||
        state == u"57P02" ||
        (state == u"HY000" && Says(message, {u"connection", u"conexão", u"backend", u"server"})))
        return ErrorKind::Lost;
    if (cls == u"08" || state == u"57P03")
        return ErrorKind::Unreachable;
    if (cls == u"IM")
        return ErrorKind::NoDataSource;
    return noRefusal ? ErrorKind::InDoubt : ErrorKind::Refused;
}

} // namespace

bool LeavesInDoubt(ErrorKind kind) noexcept {
    return kind == ErrorKind::Lost || kind == ErrorKind::TimedOut ||
           kind == ErrorKind::Unreachable || kind == ErrorKind::InDoubt;
}

} // namespace engine

EDBEngineError::EDBEngineError(QString message, QString sqlState, int nativeError,
                               engine::Origin origin, QString diagnostic)
    : Exception(std::move(message)), sqlState_(std::move(sqlState)), nativeError_(nativeError),
      origin_(origin), kind_(engine::Classify(sqlState_, Message(), origin)),
      diagnostic_(std::move(diagnostic)) {}

EDBEngineError EDBEngineError::UnsendableValue(QString message, QString parameter) {
    // SQLSTATE 22021: a character not in the repertoire it is sent in.
    EDBEngineError e(std::move(message), QStringLiteral("22021"));
    e.unsendableParameter_ = std::move(parameter);
    return e;
}

EDBEngineError EDBEngineError::WithNote(const QString& note) const {
    EDBEngineError e(Message() + u'\n' + note, sqlState_, nativeError_, origin_, diagnostic_);
    e.unsendableParameter_ = unsendableParameter_;
    if (SettingsProblem())
        e.MarkSettingsProblem();
    return e;
}

void EDBEngineError::MarkWhileConnecting() {
    origin_ = engine::Origin::Connect;
    if (!SettingsProblem())
        kind_ = engine::Classify(sqlState_, Message(), origin_);
}
