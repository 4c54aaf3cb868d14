#pragma once

// Keeps the process from leaving an image of its memory, which holds the database password and
// the passwords typed into the forms: no core file (a core size limit of 0) and, on Linux, not
// dumpable (no core through a core_pattern pipe either, and other processes of the same user
// may not read its memory). Called first at start-up. Windows writes a crash dump only where an
// administrator configured Windows Error Reporting to: there it does nothing.
void DisableCoreDumps();
