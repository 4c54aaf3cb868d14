#pragma once

#include "platform/ui/Dialogs.h"

#include <QDialog>

#include <memory>

class QPushButton;

namespace ui {

class MessageText;

// The real box for a dialog request, built but not shown, so that its caption, icon, text and
// buttons can be inspected without running it. Its one button is "OK"; Enter, Esc and the close
// box all press it. The text wraps at half the screen's width, a long word breaking inside it; the
// box is centred on the screen and never taller than its available area: a longer text scrolls
// (Up, Down, Page Up, Page Down, Home and End, or the mouse) with OK in view.
class DialogBox : public QDialog {
    Q_OBJECT
public:
    explicit DialogBox(const DialogRequest& request);

    QPushButton* OkButton() const { return ok_; }
    MessageText* Text() const { return text_; }
    // The standard icon shown (a QStyle::StandardPixmap), or -1 for none.
    int IconKind() const { return iconKind_; }

    void reject() override; // Esc and the close box press OK

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override; // scrolling keys on OK

private:
    QPushButton* ok_ = nullptr;
    MessageText* text_ = nullptr;
    int iconKind_ = -1;
};

std::unique_ptr<DialogBox> BuildDialogBox(const DialogRequest& request);

// A dialog's window hints: a caption and a close box, nothing to minimise or maximise, and the size
// of its content, fixed (so no window manager offers to maximise it), at least as wide as its
// caption needs in a title bar with its buttons. Call once its layout (a column) is set.
void SetDialogHints(QDialog& dialog);

} // namespace ui
