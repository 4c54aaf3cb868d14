#include "platform/ui/Dialogs.h"

#include "platform/ui/DialogBox.h"
#include "platform/ui/Forms.h"

#include <QApplication>

namespace {
class QtDialogSeam : public DialogSeam {
public:
    void Show(const DialogRequest& request) override { BuildDialogBox(request)->exec(); }
    void Beep() override { QApplication::beep(); }
};
DialogSeam* installed = nullptr;
} // namespace

void SetDialogSeam(DialogSeam* seam) {
    installed = seam;
}

DialogSeam& CurrentDialogSeam() {
    static QtDialogSeam real;
    return installed ? *installed : real;
}

void ShowMessage(const QString& text) {
    CurrentDialogSeam().Show({DialogRequest::Kind::Message, Application->Title(), text});
}

int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons, int) {
    CurrentDialogSeam().Show({DialogRequest::Kind::Error, QStringLiteral("Error"), text});
    return mrOk;
}
