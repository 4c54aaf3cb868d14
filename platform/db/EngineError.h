#pragma once

#include "platform/core/Exception.h"

#include <QString>

// A failure of the driver manager, the driver, the connection or the server. The message is the
// engine's text (never a password); SQLSTATE and native code come from the ODBC diagnostics.
class EDBEngineError : public Exception {
public:
    EDBEngineError(QString message, QString sqlState = QString(), int nativeError = 0);
    const QString& SqlState() const noexcept { return sqlState_; }
    int NativeError() const noexcept { return nativeError_; }

    // A refusal by the server's own rules (or the engine's refusal of a value it cannot send):
    // the rule's reason, in the server's words, and the parameter it names (empty when it names
    // none). Reason() is empty for every other error.
    bool IsRefusal() const noexcept { return !reason_.isEmpty(); }
    const QString& Reason() const noexcept { return reason_; }
    const QString& Parameter() const noexcept { return parameter_; }
    void SetRefusal(QString reason, QString parameter);

    // The connection settings could not be read (the settings file, not the engine, failed):
    // logged under ostravel.settings instead of ostravel.db.
    bool SettingsProblem() const noexcept { return settingsProblem_; }
    void MarkSettingsProblem() noexcept { settingsProblem_ = true; }
    // Set by the log once the error has its line, so that it gets one however far it travels.
    bool Logged() const noexcept { return logged_; }
    void MarkLogged() const noexcept { logged_ = true; }

private:
    QString sqlState_;
    int nativeError_;
    QString reason_;
    QString parameter_;
    bool settingsProblem_ = false;
    mutable bool logged_ = false;
};
