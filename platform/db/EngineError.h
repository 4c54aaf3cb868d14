#pragma once

#include "platform/core/Exception.h"

#include <QString>

namespace engine {

// What kind of failure an engine error is, classified once, when the error is made, from its
// SQLSTATE, the driver's and the server's words, and whether it came while connecting. The
// layers above choose by the kind what to do and what to tell.
enum class ErrorKind {
    Refused,      // the server (or the engine, a value it cannot send) refused the statement by its
                  // rules, a constraint, a conflict or a right: nothing of it took effect
    Lost,         // the connection was lost
    TimedOut,     // no answer within a time limit (the server's, the driver's, a pooler's)
    LoginRefused, // the server refused the login
    Unreachable,  // no server answered the connect
    Settings,     // the workstation's connection settings could not be read
    NoDataSource, // the driver manager knows no such data source on this workstation
    InDoubt,      // the driver or the server failed otherwise
};

// Whether a statement under way when such an error came may have taken effect all the same (the
// call is in doubt): the connection lost, a time limit, no server, any other failure that is no
// refusal.
bool LeavesInDoubt(ErrorKind kind) noexcept;

// Where an error came: making the connection, or afterwards.
enum class Origin { Connect, Statement };

} // namespace engine

// A failure of the driver manager, the driver, the connection or the server. The message is the
// engine's text (never a password); SQLSTATE and native code come from the ODBC diagnostics.
class EDBEngineError : public Exception {
public:
    EDBEngineError(QString message, QString sqlState = QString(), int nativeError = 0,
                   engine::Origin origin = engine::Origin::Statement,
                   QString diagnostic = QString());
    const QString& SqlState() const noexcept { return sqlState_; }
    int NativeError() const noexcept { return nativeError_; }
    engine::ErrorKind Kind() const noexcept { return kind_; }

    // The first diagnostic record as the driver wrote it (for a server's error "SEVERITY: message"
    // and psqlODBC's "\nDETAIL: detail;" lines), the password blotted out; empty for an error the
    // engine made itself. The layers above read the server's own conventions in it.
    const QString& Diagnostic() const noexcept { return diagnostic_; }

    // The engine's own refusal of a parameter's value that cannot be sent as given (kind Refused):
    // the parameter's name, empty for every other error.
    static EDBEngineError UnsendableValue(QString message, QString parameter);
    const QString& UnsendableParameter() const noexcept { return unsendableParameter_; }

    // The same error, its message with `note` on a line of its own.
    EDBEngineError WithNote(const QString& note) const;
    // The error came while connecting: classified as a connect's.
    void MarkWhileConnecting();

    // The connection settings could not be read (the settings file, not the engine, failed): kind
    // Settings, logged under ostravel.settings instead of ostravel.db.
    bool SettingsProblem() const noexcept { return kind_ == engine::ErrorKind::Settings; }
    void MarkSettingsProblem() noexcept { kind_ = engine::ErrorKind::Settings; }

private:
    QString sqlState_;
    int nativeError_;
    engine::Origin origin_;
    engine::ErrorKind kind_;
    QString diagnostic_;
    QString unsendableParameter_;
};
