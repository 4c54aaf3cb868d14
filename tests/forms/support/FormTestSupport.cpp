#include "tests/forms/support/FormTestSupport.h"

#include "platform/core/FormatSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>

void TypeInto(QWidget* field, const QString& text) {
    QLineEdit* line = qobject_cast<QLineEdit*>(field);
    if (!line)
        if (auto* combo = qobject_cast<QComboBox*>(field))
            line = combo->lineEdit();
    ASSERT_NE(line, nullptr) << "not a text field";
    TypeLetters(line, text);
}

// One main for every form test: the application object (offscreen), the recorder, and the
// Brazilian formats pinned (a fresh machine runs with the C locale).
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    Application->Initialize();
    SetDialogSeam(&Dialogs());
    SetFormatSettings(TFormatSettings::Brazilian());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
