#pragma once

#include <QString>

namespace engine {

// Where a log line goes besides Qt's category, by platform: SystemLogPosix.cpp (standard error
// and syslog(3)), SystemLogWindows.cpp (standard error when there is one and the Windows Event
// Log). text is "CATEGORY: LINE".
void WriteSystemLogLine(const QString& text);

} // namespace engine
