#pragma once

#include "platform/core/BackgroundWork.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QDialog;

namespace ui {

// Waits on the GUI thread for work running on its own thread, in a local event loop (as a modal
// dialog does): the windows repaint, timers fire, the window manager sees a live program. User
// input to the windows is held back during the first second; from then on a small modal note
// says "Aguardando o servidor…" with a "Cancelar" button (when `cancellable`; else the button is
// disabled) and blocks the other windows. The wait ends when the work finishes, when its time
// limit passes (`timeLimitMs` from now, or what the work sets later with SetTimeLimit), or on
// Cancelar; the work is then abandoned, not stopped. The note stays up while `keepNote` holds
// the same note for a following wait (the outcome's resolution), and closes with the last one.
class WaitNote {
public:
    WaitNote();
    ~WaitNote();
    WaitNote(const WaitNote&) = delete;
    WaitNote& operator=(const WaitNote&) = delete;

    core::WaitEnd WaitFor(core::BackgroundWork& work, int timeLimitMs, bool cancellable);

    // The note, while shown (tests press its button); null otherwise.
    static QDialog* Shown();

private:
    QDialog* note_ = nullptr;
    QPointer<QWidget> before_; // the window active before the note, active again after it
};

} // namespace ui
