#include "platform/core/CoreDumps.h"

#include <QtGlobal>

#include <sys/resource.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace core {

void DisableCoreDumps() {
    const rlimit none{0, 0}; // the hard limit too, so that no later code can raise it again
    setrlimit(RLIMIT_CORE, &none);
#ifdef Q_OS_LINUX
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

} // namespace core
