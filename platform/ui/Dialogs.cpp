#include "platform/ui/Dialogs.h"

#include "platform/ui/AppServices.h"
#include "platform/ui/DialogBox.h"

#include <QApplication>

namespace {

// The programs' seam: the real boxes, run modally.
class QtDialogSeam : public DialogSeam {
public:
    void Show(const DialogRequest& request) override { BuildDialogBox(request)->exec(); }
    void Beep() override { QApplication::beep(); }
};

DialogSeam* installed = nullptr;

QString TypedCaption(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return u"Warning"_qs;
    case mtError:
        return u"Error"_qs;
    case mtInformation:
        return u"Information"_qs;
    case mtConfirmation:
        return u"Confirm"_qs;
    case mtCustom:
        break;
    }
    return ApplicationTitle();
}

} // namespace

void SetDialogSeam(DialogSeam* seam) {
    installed = seam;
}

DialogSeam& CurrentDialogSeam() {
    static QtDialogSeam real;
    return installed ? *installed : real;
}

void ShowMessage(const QString& text) {
    CurrentDialogSeam().Show({DialogRequest::Kind::Message, ApplicationTitle(), text});
}

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons /*buttons: only mbOK*/,
               int /*helpContext: no help*/) {
    CurrentDialogSeam().Show({DialogRequest::Kind::Typed, TypedCaption(type), text, type});
    return mrOk;
}

void ShowApplicationException(const QString& message) {
    if (ApplicationServices* app = CurrentApplicationServices())
        app->ShowException(message);
    else
        CurrentDialogSeam().Show(
            {DialogRequest::Kind::ApplicationError, QString(), WithFinalPeriod(message)});
}
