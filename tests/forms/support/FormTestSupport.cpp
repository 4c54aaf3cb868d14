#include "tests/forms/support/FormTestSupport.h"

#include "platform/core/FormatSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>

void TypeInto(QWidget* field, const QString& text)
{
    QLineEdit* line = qobject_cast<QLineEdit*>(field);
    if (!line)
        if (auto* combo = qobject_cast<QComboBox*>(field))
            line = combo->lineEdit();
    ASSERT_NE(line, nullptr) << "not a text field";
    line->setFocus();
    line->selectAll();
    if (text.isEmpty())
        QTest::keyClick(line, Qt::Key_Delete);
    // QTest's key clicks only know ASCII: other letters go as key events that carry their text,
    // as a keyboard with those keys sends them.
    for (const QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(line, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// One main for every form test: the application object (offscreen), the recorder, and the
// Brazilian formats pinned (a fresh machine runs with the C locale).
int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    Application->Initialize();
    SetDialogSeam(&Dialogs());
    SetFormatSettings(TFormatSettings::Brazilian());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
