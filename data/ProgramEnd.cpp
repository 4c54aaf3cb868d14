#include "data/ProgramEnd.h"

#include "data/ConnectionSettings.h"
#include "platform/core/BackgroundWork.h"
#include "platform/core/Exception.h"

#include <cstdio>
#include <cstdlib>

int EndProgram(int exitCode) {
    int limitSeconds = ConnectionSettings().statementTimeout;
    try {
        limitSeconds = LoadConnectionSettings().statementTimeout;
    } catch (const Exception&) {
        // the settings' fault was told when a connection needed them; the default bounds the wait
    }
    if (core::BackgroundWork::Drain(limitSeconds * 1000))
        return exitCode;
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
