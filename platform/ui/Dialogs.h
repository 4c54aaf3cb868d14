#pragma once

#include "platform/ui/ModalResult.h"

#include <QString>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbOK = 1 };
using TMsgDlgButtons = int;

// The plain message box: the application title as caption, no icon, the text wrapped at half the
// screen's width, one "OK" that Enter and Esc both press; centred on the screen.
void ShowMessage(const QString& text);

// The typed message dialog; mtError gives caption "Error", the error icon and one "OK" (Enter and
// Esc both press it); centred on the screen. Returns mrOk.
int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);

namespace ui {

// The application's default error display (ApplicationServices::ShowException); without an
// application object the same box, without a caption.
void ShowApplicationException(const QString& message);

// Every dialog and beep goes through one seam: real Qt message boxes in the programs, a recorder
// in tests (tests never block on a modal box).
struct DialogRequest {
    enum class Kind {
        Message,          // ShowMessage
        Typed,            // MessageDlg: warning, error, information, confirmation (dialogType)
        ApplicationError, // the application's default error display (stop icon)
    };
    Kind kind;
    QString caption;
    QString text; // exactly as shown (the default error display's final period included)
    TMsgDlgType dialogType = mtError; // for Kind::Typed: which typed dialog (icon and caption)
};

class DialogSeam {
public:
    virtual ~DialogSeam() = default;
    virtual void Show(const DialogRequest& request) = 0; // returns when the box is answered
    virtual void Beep() = 0;
};

// nullptr restores the real Qt boxes. The seam is not owned.
void SetDialogSeam(DialogSeam* seam);
DialogSeam& CurrentDialogSeam();

} // namespace ui
