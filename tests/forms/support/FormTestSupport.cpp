#include "tests/forms/support/FormTestSupport.h"

#include "platform/core/FormatSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/StdCtrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>

void TypeInto(QWidget* field, const QString& text) {
    QLineEdit* line = qobject_cast<QLineEdit*>(field);
    // A combo box that is not editable has no line edit, so it ends in the assertion below like
    // any widget that takes no text.
    if (!line)
        if (auto* combo = qobject_cast<QComboBox*>(field))
            line = combo->lineEdit();
    ASSERT_NE(line, nullptr) << "not a text field";
    TypeLetters(line, text);
}

const char* PressName(Press how) {
    switch (how) {
    case Press::Mouse:
        return "mouse click";
    case Press::AltKey:
        return "Alt+letter";
    case Press::TabThenMouse:
        return "Tab, then mouse click";
    }
    return "?";
}

void PressButton(QAbstractButton* button, Press how) {
    QWidget* focused = button->window()->focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing has the focus";
    switch (how) {
    case Press::Mouse:
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    case Press::AltKey: {
        const QChar letter = ui::AcceleratorLetterOf(button->text());
        ASSERT_FALSE(letter.isNull()) << "the button has no accelerator";
        QTest::keyClick(focused, letter.toLower().toLatin1(), Qt::AltModifier);
        break;
    }
    case Press::TabThenMouse:
        QTest::keyClick(focused, Qt::Key_Tab);
        QTest::mouseClick(button, Qt::LeftButton);
        break;
    }
}

// One main for every form test: the application object (offscreen), the recorder, and the
// Brazilian formats pinned (a fresh machine runs with the C locale).
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    Application->Initialize();
    ui::SetDialogSeam(&Dialogs());
    core::SetFormatSettings(TFormatSettings::Brazilian());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
