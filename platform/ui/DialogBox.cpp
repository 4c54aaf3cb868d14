#include "platform/ui/DialogBox.h"

std::unique_ptr<QDialog> BuildDialogBox(const DialogRequest& request) {
    auto box = std::make_unique<QDialog>();
    box->setWindowTitle(request.caption);
    return box;
}
