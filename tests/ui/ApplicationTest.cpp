// The application object: its title, the default error display and its period rule, the guard,
// the fixed argument list for Qt, and the main window's life (Run ends when it closes).
#include "tests/ui/UiTestSupport.h"

#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The folder is dropped first, with either kind of slash, then the name is cut at its first period
// and everything after its first character is lowercased. So "OrVaNtO" becomes "Orvanto",
// "quelbrin.bin.old" becomes "quelbrin", and ".hidden", cut at position 0, leaves an empty title.
TEST(Application, TitleIsTheExecutablesNameCutAtItsFirstPeriod) {
    struct Case {
        QString path;
        QString title;
    };
    const Case cases[] = {
        {u"C:/x/ORVANTO.EXE"_qs, u"Orvanto"_qs},
        {u"C:\\Arquivos de Programas\\QUELBRIN.EXE"_qs, u"Quelbrin"_qs},
        {u"/usr/bin/quelbrin.bin.old"_qs, u"quelbrin"_qs}, // the first character stays as it is
        {u"/opt/ostravel/Orvanto"_qs, u"Orvanto"_qs},
        {u"/my.dir/OrVaNtO"_qs, u"Orvanto"_qs}, // periods of the folder do not cut
        {u"ÉXITO.exe"_qs, u"Éxito"_qs},
        {u"x"_qs, u"x"_qs},
        {u"/usr/bin/.hidden"_qs, QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TApplication::TitleFromExecutable(c.path), c.title) << c.path.toStdString();
}

TEST(Application, TitleIsTheWindowClassAndNoCaptionCarriesIt) {
    EXPECT_EQ(Application->Title(), u"ui_application_tests"_qs);
    EXPECT_EQ(QCoreApplication::applicationName(), Application->Title());
    TestForm form;
    form.setWindowTitle(u"Form1"_qs);
    form.InitForm(294, 220, 696, 480);
    EXPECT_EQ(form.windowTitle(), u"Form1"_qs);
}

// The last character is compared with the period by its code. "1" and "/" (the code right after
// the period) lie above it and get one; "-", ",", ")", "!", the quote, the space and the line feed
// lie below it and get none. A text already ending in a period, or an empty one, stays as it is.
TEST(Application, PeriodAppendedOnlyAfterACharacterAboveThePeriod) {
    struct Case {
        QString message;
        QString shown;
    };
    const Case cases[] = {
        {u"abc"_qs, u"abc."_qs},   {u"abc."_qs, u"abc."_qs},  {u"abc!"_qs, u"abc!"_qs},
        {u"abc'"_qs, u"abc'"_qs},  {u"abc)"_qs, u"abc)"_qs},  {u"abc "_qs, u"abc "_qs},
        {QString(), QString()},    {u"abc1"_qs, u"abc1."_qs}, {u"abc-"_qs, u"abc-"_qs},
        {u"abc/"_qs, u"abc/."_qs}, {u"não"_qs, u"não."_qs},   {u"abc,"_qs, u"abc,"_qs},
        {u"''"_qs, u"''"_qs},      {u"a\n"_qs, u"a\n"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TApplication::WithFinalPeriod(c.message), c.shown) << c.message.toStdString();
}

TEST(Application, DefaultErrorDisplayCarriesTheTitleAndTheFinalPeriod) {
    Application->ShowException(u"'x' is not a valid integer value"_qs);
    ASSERT_EQ(Dialogs().shown.size(), 1u);
    const ui::DialogRequest& r = Dialogs().shown[0];
    EXPECT_EQ(r.kind, ui::DialogRequest::Kind::ApplicationError);
    EXPECT_EQ(r.caption, Application->Title());
    EXPECT_EQ(r.text, u"'x' is not a valid integer value."_qs);
}

TEST(Application, GuardEndsEveryErrorInTheDefaultErrorDisplay) {
    Application->Guard([] { throw EConvertError(u"'' is not a valid integer value"_qs); });
    Application->Guard([] { throw std::runtime_error("plain"); });
    Application->Guard([] { throw 42; });
    bool ran = false;
    Application->Guard([&] { ran = true; });
    ASSERT_EQ(Dialogs().shown.size(), 3u);
    EXPECT_EQ(Dialogs().shown[0].text, u"'' is not a valid integer value."_qs);
    EXPECT_EQ(Dialogs().shown[1].text, u"plain."_qs);
    EXPECT_EQ(Dialogs().shown[2].kind, ui::DialogRequest::Kind::ApplicationError);
    EXPECT_TRUE(ran);
}

TEST(Application, QtGetsNoArgumentsOfTheProgram) {
    // The test is started with "-reverse" (see CMakeLists.txt): Qt saw the program name only.
    EXPECT_EQ(QCoreApplication::arguments().size(), 1);
    // Qt takes "-reverse" out of its argument list once it has obeyed it, so the count above would
    // be 1 in that case too. The layout direction tells the two apart: an obeyed "-reverse" would
    // make it right to left.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST(Application, ErrorInAHandlerLeavesTheWindowOpenAndUsable) {
    TestForm form;
    auto* button = AddControl<TButton>(&form, 0);
    button->setText(u"&Cadastrar"_qs);
    int clicks = 0;
    // The count goes up before the throw, so a click counts even though its handler fails. The
    // second click shows that the first error left the button working.
    form.OnClick(button, [&] {
        ++clicks;
        throw Exception(u"boom"_qs);
    });
    form.InitForm(0, 0, 200, 100);
    WhileShown(form, [&] {
        button->click();
        button->click();
        EXPECT_TRUE(form.isVisible());
    });
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(Dialogs().shown.size(), 2u);
    EXPECT_EQ(Dialogs().shown[1].text, u"boom."_qs);
}

TEST(Application, ErrorInAnUnguardedEventStopsAtTheApplication) {
    // An entry point that forgot its guard: the application's net still catches it.
    struct Throwing : QObject {
        bool event(QEvent*) override { throw Exception(u"unguarded"_qs); }
    } thrower;
    // The event queue takes ownership of a posted event and deletes it after delivery, so it must
    // come from new. The receiver may live on the stack because processEvents delivers the event
    // before the test ends.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ASSERT_EQ(Dialogs().shown.size(), 1u);
    EXPECT_EQ(Dialogs().shown[0].text, u"unguarded."_qs);
}

} // namespace
