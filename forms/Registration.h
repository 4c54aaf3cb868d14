#pragma once

#include "data/Registration.h"

#include <initializer_list>

class TDatabase;
class TStoredProc;

namespace forms {

// A click's registration (registration::Run, data/Registration.h) while the GUI thread waits in
// WaitNote: the windows repaint, after 1 s the note with "Cancelar" (the resolution of a doubt
// keeps the note, without Cancelar). Returns when the registration is stored; throws as
// registration::Run does.
void RunRegistration(TDatabase& database, std::initializer_list<TStoredProc*> calls);

} // namespace forms
