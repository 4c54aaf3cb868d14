// Orvanto's start-up and main menu: the creation order, no connection and no message at
// start-up, the arguments ignored, the caption, the accelerators, the tab order and the five
// modal showings.
//
// The start-up itself (RunOrvanto with its own application object) runs in a child process of
// this executable ("probe" mode): it reports what it saw once the loop runs, closes the main
// window by its close box, and reports the order in which the objects were destroyed.

#include "app/Startup.h"
#include "app/uPrinc.h"
#include "data/uDM.h"
#include "forms/uCadastrarCela.h"
#include "forms/uCadastrarDetento.h"
#include "forms/uCadastrarLogin.h"
#include "forms/uCadastroLocalizacao.h"
#include "forms/uCadastroSetores.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/Application.h"
#include "tests/app/StartupProbe.h"
#include "tests/common/AdminDb.h"
#include "tests/common/QtPrinters.h"
#include "tests/forms/support/KeyboardHelpers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// ---- probe mode (child process): the start-up with its own application object -------------

void ProbeWhenTheLoopRuns() {
    Report(u"main=%1"_qs.arg(Application->MainForm() == Form1 ? u"Form1"_qs : u"other"_qs));
    Report(u"connected=%1"_qs.arg(dmbd2->dm->Connected() ? 1 : 0));
    Report(u"dialogs=%1"_qs.arg(Dialogs().shown.size()));
    Report(u"direction=%1"_qs.arg(
        QGuiApplication::layoutDirection() == Qt::LeftToRight ? u"ltr"_qs : u"rtl"_qs));
    Report(u"visible="_qs + VisibleWindows());
    ReportDestruction({Form1, frmCadastroCelas, dmbd2, frmCadastrarUsuario, frmCadastrarDetento,
                       frmCadastrolocalizacao, frmCadastroSetores});
    Form1->close(); // the close box
}

// ---- the tests (parent process) --------------------------------------------------------------

TEST(OrvantoStartup, CreatesTheSevenObjectsInOrderOpensNothingAndEndsWithTheMainWindow) {
    struct Case {
        const char* what;
        QStringList environment;
    } cases[] = {
        {"server reachable", {}},
        {"wrong password", {u"OSTRAVEL_DB_PASSWORD=wrongpw"_qs}},
        {"no settings file, no data source",
         {u"OSTRAVEL_CONFIG=/nonexistent/connection.ini"_qs, u"ODBCINI=/nonexistent/odbc.ini"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList report =
            RunProbe(c.environment, {u"-reverse"_qs, u"-style"_qs, u"windows"_qs, u"--x"_qs});
        // Destroyed in reverse creation order: the creation order read backwards.
        EXPECT_EQ(report,
                  (QStringList{
                      u"main=Form1"_qs, u"connected=0"_qs, u"dialogs=0"_qs, u"direction=ltr"_qs,
                      u"visible=Form1"_qs, u"destroyed=TfrmCadastroSetores"_qs,
                      u"destroyed=TfrmCadastrolocalizacao"_qs, u"destroyed=TfrmCadastrarDetento"_qs,
                      u"destroyed=TfrmCadastrarUsuario"_qs, u"destroyed=Tdmbd2"_qs,
                      u"destroyed=TfrmCadastroCelas"_qs, u"destroyed=TForm1"_qs, u"exit=0"_qs}));
    }
}

// Runs click (which opens a form modally) and reports which form was shown modally, closing it
// from inside its loop; empty when none was.
QString ShownModallyBy(const std::function<void()>& click) {
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* form = qobject_cast<TForm*>(QApplication::activeModalWidget())) {
            shown = form->objectName();
            form->Close();
        }
    });
    click();
    QCoreApplication::processEvents(); // lets the timer run when no loop was entered
    return shown;
}

class MainMenu : public ::testing::Test {
protected:
    void SetUp() override {
        Dialogs().shown.clear();
        Form1->show();
        Form1->activateWindow();
    }
};

TEST(OrvantoStartup, LeavesNoCoreDumpOfItsPasswords) {
    EXPECT_EQ(CoreDumpsReport(), NoCoreDumps());
}

TEST_F(MainMenu, CaptionAndButtonsAreAsDeclared) {
    EXPECT_EQ(Form1->windowTitle(), u"Form1"_qs);
    EXPECT_EQ(Form1->geometry().size(), QSize(688, 453));
    struct Case {
        QPushButton* button;
        QString caption;
        QRect geometry;
    } cases[] = {
        {Form1->Button1, u"&Cadastrar Cela"_qs, {8, 16, 97, 25}},
        {Form1->Button2, u"&Cadastrar Login"_qs, {128, 16, 89, 25}},
        {Form1->Button3, u"&Cadastrar Localiz"_qs, {248, 16, 113, 25}},
        {Form1->Button4, u"&Setores"_qs, {384, 16, 75, 25}},
        {Form1->Button5, u"&Cadastrar Detento"_qs, {480, 16, 97, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_EQ(c.button->text(), c.caption);
        EXPECT_EQ(c.button->geometry(), c.geometry);
        EXPECT_EQ(c.button->parentWidget(), Form1); // no panel
    }
}

TEST_F(MainMenu, TheWindowsBelongToTheDesktopEntryAndCarryThePackagesIcon) {
    EXPECT_EQ(QGuiApplication::desktopFileName(), u"example.ostravel.Orvanto"_qs);
    const QIcon icon = Form1->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48));
    // The program's copy is the package's 48x48 icon, pixel for pixel.
    const QImage packaged(QStringLiteral(OSTRAVEL_ICON_48));
    ASSERT_FALSE(packaged.isNull());
    EXPECT_EQ(QImage(u":/ostravel/ostravel-48.png"_qs), packaged);
}

TEST_F(MainMenu, EachButtonShowsItsFormModallyAndTheMenuStaysBlockedMeanwhile) {
    struct Case {
        QPushButton* button;
        QString form;
    } cases[] = {
        {Form1->Button1, u"frmCadastroCelas"_qs},       {Form1->Button2, u"frmCadastrarUsuario"_qs},
        {Form1->Button3, u"frmCadastrolocalizacao"_qs}, {Form1->Button4, u"frmCadastroSetores"_qs},
        {Form1->Button5, u"frmCadastrarDetento"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form.toStdString());
        bool menuClosed = false;
        QString nested;
        const QString shown = ShownModallyBy([&] {
            QTimer::singleShot(0, [&] {
                // While the form is shown the menu's close box and buttons do nothing.
                Form1->close();
                menuClosed = !Form1->isVisible();
                // Through the window system, as a user's click (a click sent to the widget
                // directly would bypass the modality).
                nested = ShownModallyBy([] {
                    QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {},
                                      Form1->Button4->geometry().center());
                });
            });
            QTest::mouseClick(c.button, Qt::LeftButton);
        });
        EXPECT_EQ(shown, c.form);
        EXPECT_FALSE(menuClosed);
        EXPECT_EQ(nested, c.form); // still the same modal form, no second one
        EXPECT_TRUE(Form1->isVisible());
    }
}

TEST_F(MainMenu, CAndSReachTheFirstButtonWithTheirLetterAloneOrWithAlt) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString form;
    } cases[] = {
        {Qt::Key_C, Qt::NoModifier, u"frmCadastroCelas"_qs},
        {Qt::Key_C, Qt::AltModifier, u"frmCadastroCelas"_qs},
        {Qt::Key_C, Qt::ShiftModifier, u"frmCadastroCelas"_qs},
        {Qt::Key_S, Qt::NoModifier, u"frmCadastroSetores"_qs},
        {Qt::Key_S, Qt::AltModifier, u"frmCadastroSetores"_qs},
        {Qt::Key_L, Qt::AltModifier, QString()}, // no caption marks L
    };
    for (QPushButton* focused : {Form1->Button3, Form1->Button5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(focused->objectName().toStdString() + " " + std::to_string(c.key) + " " +
                         std::to_string(c.modifiers));
            focused->setFocus();
            EXPECT_EQ(ShownModallyBy([&] { QTest::keyClick(focused, c.key, c.modifiers); }),
                      c.form);
        }
    }
}

TEST_F(MainMenu, TabRunsThroughTheButtonsLeftToRightAndBackToTheFirst) {
    Form1->Button1->setFocus();
    QStringList visited{FocusedControl(*Form1)};
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(Form1->focusWidget(), Qt::Key_Tab);
        visited << FocusedControl(*Form1);
    }
    EXPECT_EQ(visited, (QStringList{u"Button1"_qs, u"Button2"_qs, u"Button3"_qs, u"Button4"_qs,
                                    u"Button5"_qs, u"Button1"_qs}));
}

TEST_F(MainMenu, WithTheServerUnreachableTheErrorComesWithTheFirstRegistration) {
    qputenv("OSTRAVEL_DB_PASSWORD", "wrongpw");
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* form = frmCadastrolocalizacao;
        shown = QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName()
                                                  : QString();
        EXPECT_TRUE(Dialogs().shown.empty()); // showing the form needs no connection
        TypeLetters(form->edtNumeroLocalizacao, QString::number(UniqueNumber()));
        TypeLetters(form->edtNomeLocalizacao, u"Muralha"_qs);
        QTest::mouseClick(form->btnCadastrarLocalizacao, Qt::LeftButton);
        form->Close();
    });
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    qunsetenv("OSTRAVEL_DB_PASSWORD");
    EXPECT_EQ(shown, u"frmCadastrolocalizacao"_qs);
    ASSERT_EQ(Dialogs().shown.size(), 1u);
    EXPECT_EQ(Dialogs().shown[0].kind, ui::DialogRequest::Kind::Typed);
    // The driver's English words stay in the log line.
    EXPECT_EQ(Dialogs().shown[0].text,
              u"Problemas com o banco de dados\nO servidor recusou o login desta estação."_qs);
}

} // namespace

int main(int argc, char** argv) {
    if (InProbe())
        return ProbeMain(app::RunOrvanto, ProbeWhenTheLoopRuns, argc, argv);
    TApplication app(argc, argv);
    ui::SetDialogSeam(&Dialogs());
    core::SetFormatSettings(TFormatSettings::Brazilian());
    app::CreateOrvantoObjects();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
