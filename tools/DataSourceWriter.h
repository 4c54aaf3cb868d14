#pragma once

// Where the platform keeps ODBC data sources, and the writer that puts ostravel-dsn's there: one
// implementation per platform in its own file (odbcinst's files on Debian, the registry on
// Windows).

#include "tools/DataSource.h"

#include <QString>

namespace dsn {

// The help's lines that depend on where data sources are kept.
struct WriterHelp {
    QString intro;  // "Writes the ODBC data source ... replacing an older one;\n"
    QString scopes; // the lines of --user-dsn and --system-dsn
};
WriterHelp DataSourceWriterHelp();

// Writes the data source, replacing an older one whole, with the driver's log files off where
// that may be changed (else a warning); prints WrittenReport's line, or on standard error why
// nothing was written. Returns the exit code: 0 written, 1 failed.
int WriteDataSource(const DataSourceOptions& options);

} // namespace dsn
