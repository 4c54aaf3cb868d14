/*
 * Reads a file's POSIX permission bits with stat, which follows a symbolic link to its target.
 */
#include "data/FilePermissions.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

int FileMode(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
#else
    Q_UNUSED(path);
    return -1;
#endif
}
