#include "platform/core/CoreDumps.h"

#include <windows.h>

namespace core {

void DisableCoreDumps() {
    // A crash's dump on Windows is written by Windows Error Reporting (where an administrator
    // set its LocalDumps key, or for a report the user agreed to send), which the system invokes
    // for a process's unhandled exception unless the process asks it not to.
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
}

} // namespace core
