#include "forms/Registration.h"

#include "platform/ui/Waiting.h"

namespace forms {

void RunRegistration(TDatabase& database, std::initializer_list<TStoredProc*> calls) {
    ui::WaitNote note; // one note for the call and its resolution
    registration::Run(database, calls,
                      [&note](core::BackgroundWork& work, int ms, bool cancellable) {
                          return note.WaitFor(work, ms, cancellable);
                      });
}

} // namespace forms
