#include "platform/ui/Dialogs.h"

#include "platform/ui/AppServices.h"
#include "platform/ui/DialogBox.h"

#include <QApplication>

namespace {

// The programs' seam: the real boxes, run modally.
class QtDialogSeam : public ui::DialogSeam {
public:
    void Show(const ui::DialogRequest& request) override { ui::BuildDialogBox(request)->exec(); }
    void Beep() override { QApplication::beep(); }
};

ui::DialogSeam* installed = nullptr;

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
    return ui::ApplicationTitle();
}

} // namespace

namespace ui {

void SetDialogSeam(DialogSeam* seam) {
    installed = seam;
}

DialogSeam& CurrentDialogSeam() {
    static QtDialogSeam real;
    return installed ? *installed : real;
}

void ShowApplicationException(const QString& message) {
    if (ApplicationServices* app = CurrentApplicationServices())
        app->ShowException(message);
    else
        CurrentDialogSeam().Show(
            {DialogRequest::Kind::ApplicationError, QString(), WithFinalPeriod(message)});
}

} // namespace ui

void ShowMessage(const QString& text) {
    ui::CurrentDialogSeam().Show({ui::DialogRequest::Kind::Message, ui::ApplicationTitle(), text});
}

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons /*buttons: only mbOK*/,
               int /*helpContext: no help*/) {
    ui::CurrentDialogSeam().Show({ui::DialogRequest::Kind::Typed, TypedCaption(type), text, type});
    return mrOk;
}
