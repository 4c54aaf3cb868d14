/*
 * Stores the diagnostics when the error is built; refusal details follow separately.
 */
#include "platform/db/EngineError.h"

EDBEngineError::EDBEngineError(QString message, QString sqlState, int nativeError)
    : Exception(std::move(message)), sqlState_(std::move(sqlState)), nativeError_(nativeError) {}

// With an empty reason, IsRefusal() is false whatever the parameter.
void EDBEngineError::SetRefusal(QString reason, QString parameter) {
    reason_ = std::move(reason);
    parameter_ = std::move(parameter);
}
