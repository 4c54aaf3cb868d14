#pragma once

#include "platform/ui/Dialogs.h"

#include <QDialog>

#include <memory>

// The real box for a dialog request, built but not shown, so that its caption, icon, text and
// buttons can be inspected without running it.
std::unique_ptr<QDialog> BuildDialogBox(const DialogRequest& request);
