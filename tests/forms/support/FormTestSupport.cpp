#include "tests/forms/support/FormTestSupport.h"

#include "platform/core/FormatSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>

std::vector<QString> DialogRecorder::Texts() const
{
    std::vector<QString> out;
    for (const DialogRequest& r : shown) {
        switch (r.kind) {
        case DialogRequest::Kind::Message:
            out.push_back(u"message: "_qs + r.text);
            break;
        case DialogRequest::Kind::Error:
            out.push_back(u"error: "_qs + r.text);
            break;
        case DialogRequest::Kind::ApplicationError:
            out.push_back(u"application error: "_qs + r.text);
            break;
        }
    }
    return out;
}

DialogRecorder& Dialogs()
{
    static DialogRecorder recorder;
    return recorder;
}

void WhileShown(TForm& form, const std::function<void()>& whileShown)
{
    std::exception_ptr failure;
    QTimer::singleShot(0, &form, [&] {
        try {
            whileShown();
        } catch (...) {
            failure = std::current_exception();
        }
        form.Close();
    });
    form.ShowModal();
    if (failure)
        std::rethrow_exception(failure);
}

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
