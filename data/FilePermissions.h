#pragma once

#include <QString>

// True when users other than the file's owner may read the file (POSIX mode bits). Windows keeps
// per-user files in the profile, protected by its ACLs: there the answer is always false.
bool IsReadableByOthers(const QString& path);
