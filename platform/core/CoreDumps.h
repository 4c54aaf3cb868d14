#pragma once

namespace core {

// Keeps the process from leaving an image of its memory, which holds the database password and
// the passwords typed into the forms. Called first at start-up. On POSIX systems
// (CoreDumpsPosix.cpp): no core file (a core size limit of 0) and, on Linux, not dumpable (no
// core through a core_pattern pipe either, and other processes of the same user may not read
// its memory). On Windows (CoreDumpsWindows.cpp): Windows Error Reporting, which writes a
// crash's dump, is not invoked for the process; a debugger of the same user may still read its
// memory, as any program of that user can.
void DisableCoreDumps();

} // namespace core
