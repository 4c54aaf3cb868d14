#pragma once

#include <QLineEdit>
#include <QTest>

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
