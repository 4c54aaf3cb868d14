#include "platform/ui/StdCtrls.h"

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}
void TEdit::Reset() {
    setText(initialText_);
}
void TEdit::CaptureInitialState() {
    initialText_ = text();
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {}
QChar TButton::AcceleratorLetter() const {
    return {};
}

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
}
QString TComboBox::Text() const {
    return currentText();
}
void TComboBox::SetText(const QString& t) {
    setEditText(t);
}
void TComboBox::setInitialText(const QString& t) {
    initialText_ = t;
}
QStringList TComboBox::Items() const {
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}
void TComboBox::CaptureInitialState() {
    declaredCount_ = count();
}
void TComboBox::ReplaceLookupItems(const QStringList& rows) {
    addItems(rows);
}
void TComboBox::Reset() {
    setEditText(initialText_);
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

TPanel::TPanel(QWidget* parent) : QFrame(parent) {}
void TPanel::setLowered(bool on) {
    lowered_ = on;
}
void TPanel::setAlignClient(bool on) {
    alignClient_ = on;
}
