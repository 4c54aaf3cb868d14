#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

// Types text into a line edit as key clicks, letters beyond ASCII included (QTest::keyClicks
// asserts on those: it maps each character to an ASCII key code). The field's text is replaced.
inline void TypeLetters(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(field, Qt::Key_Delete);
        return;
    }
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(field, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// The object name of a form's focused control (the window itself need not be active on the
// offscreen platform); empty when nothing in it has the focus.
inline QString FocusedControl(const QWidget& form) {
    for (QWidget* w = form.focusWidget(); w && w != &form; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"_qs))
            return w->objectName();
    return QString();
}

// The widget that has the keyboard once the form is the active window again. A note or box shown
// during the call hands the activation back through the window system, which may come after the
// call has returned; a form that never becomes active again has no keyboard focus (null).
inline QWidget* KeyboardFocusOnceActive(QWidget& form) {
    const bool active =
        QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000);
    return active ? QApplication::focusWidget() : nullptr;
}
