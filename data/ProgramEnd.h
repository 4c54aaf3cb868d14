#pragma once

namespace registration {

// The programs' last step, after their event loop has returned and while the application object
// still exists: waits for the work still running on worker threads (a registration given up
// after Cancelar or its time limit, which ends on its own within the statement limit) for at
// most the settings' statement limit, so that it ends before the program's statics go. Returns
// `exitCode`. A work still running after that is cut off with the process (std::_Exit, standard
// output and error flushed): the statics must not be destroyed under it while it may still log.
int EndProgram(int exitCode);

} // namespace registration
