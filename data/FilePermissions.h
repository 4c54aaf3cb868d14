#pragma once

#include <QString>

// The file's permission bits (POSIX mode & 07777, e.g. 0644), or -1 when it has none to give:
// it cannot be stat'ed, or the system is Windows, which keeps per-user files in the profile,
// protected by its ACLs.
int FileMode(const QString& path);
