#include "data/ProgramEnd.h"

#include "data/ConnectionSettings.h"
#include "platform/core/BackgroundWork.h"
#include "platform/core/Exception.h"

#include <cstdio>
#include <cstdlib>

namespace registration {

int EndProgram(int exitCode) {
    int limitSeconds = settings::ConnectionSettings().statementTimeout;
    try {
        limitSeconds = settings::LoadConnectionSettings().statementTimeout;
    } catch (const Exception&) {
        // the settings' fault was told when a connection needed them; the default bounds the wait
    }
    if (core::BackgroundWork::Drain(limitSeconds * 1000))
        return exitCode;
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace registration
