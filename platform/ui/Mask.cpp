#include "platform/ui/Mask.h"

struct TMaskEdit::Private {
    QString maskText;
};

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent), d(std::make_shared<Private>()) {}
QString TMaskEdit::EditMaskText() const {
    return d->maskText;
}
void TMaskEdit::setEditMask(const QString& mask) {
    d->maskText = mask;
}
QString TMaskEdit::Text() const {
    return text();
}
void TMaskEdit::SetText(const QString& t) {
    setText(t);
}
bool TMaskEdit::Modified() const {
    return isModified();
}
void TMaskEdit::CaptureInitialState() {}
void TMaskEdit::Reset() {}
void TMaskEdit::keyPressEvent(QKeyEvent* e) {
    QLineEdit::keyPressEvent(e);
}
void TMaskEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
}
void TMaskEdit::inputMethodEvent(QInputMethodEvent* e) {
    QLineEdit::inputMethodEvent(e);
}
