// Quelbrin's start-up, run whole in a child process: the user form is the main window, the data
// module has no spCadFichaPsico, nothing connects, the arguments are ignored, Esc and Enter end
// nothing, the windows belong to its desktop entry with its icon, and "&Sair" and the close box
// both end the program with exit code 0.

#include "data/uDM.h"
#include "forms/uCadastrarLogin.h"
#include "login_app/QuelbrinStartup.h"
#include "platform/ui/Application.h"
#include "tests/app/StartupProbe.h"
#include "tests/common/QtPrinters.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void ProbeWhenTheLoopRuns() {
    TfrmCadastrarUsuario* form = frmCadastrarUsuario;
    Report(u"main=%1"_qs.arg(Application->MainForm() == form ? u"user form"_qs : u"other"_qs));
    Report(u"fichaPsico=%1"_qs.arg(dmbd2->spCadFichaPsico ? u"built"_qs : u"none"_qs));
    Report(u"login=%1"_qs.arg(dmbd2->spCadLogin ? dmbd2->spCadLogin->StoredProcName : QString()));
    Report(u"connected=%1"_qs.arg(dmbd2->dm->Connected() ? 1 : 0));
    Report(u"direction=%1"_qs.arg(
        QGuiApplication::layoutDirection() == Qt::LeftToRight ? u"ltr"_qs : u"rtl"_qs));
    // The desktop entry the shell matches its windows to, and the window's 48x48 icon.
    Report(u"desktop=%1 icon=%2"_qs.arg(QGuiApplication::desktopFileName())
               .arg(form->windowIcon().pixmap(QSize(48, 48)).width()));
    for (QWidget* target :
         {static_cast<QWidget*>(form->edtLogin), static_cast<QWidget*>(form->bntCadastrar),
          static_cast<QWidget*>(form->btnSair)}) {
        target->setFocus();
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(target, key);
    }
    QCoreApplication::processEvents();
    Report(u"visible="_qs + VisibleWindows());
    Report(u"dialogs=%1"_qs.arg(Dialogs().shown.size()));
    ReportDestruction({form, dmbd2});
    const QString close = qEnvironmentVariable("PROBE_CLOSE");
    if (close == u"sair") {
        QTest::mouseClick(form->btnSair, Qt::LeftButton);
    } else if (close.startsWith(u"letter"_qs)) {
        // A clerk typing on with the focus on "&Cadastrar": "s" alone presses "&Sair" only
        // while no field holds a text not registered, nor Ctrl+Z one that Limpar took.
        form->bntCadastrar->setFocus(Qt::TabFocusReason);
        if (close == u"letter untouched") {
            QTest::keyClick(form->bntCadastrar, Qt::Key_S);
            Report(u"after s: visible="_qs + VisibleWindows());
            return;
        }
        QTest::keyClicks(form->edtLogin, u"ana"_qs);
        QTest::keyClicks(form->bntCadastrar, u"silva"_qs); // "l": "&Limpar"
        QTest::keyClick(form->bntCadastrar, Qt::Key_S);
        Report(u"after silva s: visible=%1 login=%2 beeps=%3"_qs.arg(VisibleWindows())
                   .arg(form->edtLogin->Text())
                   .arg(Dialogs().beeps));
        QTest::keyClick(form->bntCadastrar, Qt::Key_Z, Qt::ControlModifier);
        Report(u"after ctrl+z: login=%1"_qs.arg(form->edtLogin->Text()));
        QTest::keyClick(form->bntCadastrar, Qt::Key_S, Qt::AltModifier); // Alt: always
    } else {
        form->close(); // the close box
    }
}

TEST(QuelbrinStartup, TheUserFormIsTheMainWindowAndSairOrTheCloseBoxEndsWithExitCodeZero) {
    for (const char* close : {"sair", "close box"}) {
        SCOPED_TRACE(close);
        const QStringList report = RunProbe(
            {u"PROBE_CLOSE="_qs + QString::fromLatin1(close), u"OSTRAVEL_DB_PASSWORD=wrongpw"_qs},
            {u"-reverse"_qs, u"--login"_qs});
        // Destroyed in reverse creation order: the form was created first.
        EXPECT_EQ(report, (QStringList{u"main=user form"_qs, u"fichaPsico=none"_qs,
                                       u"login=SPLOGIN"_qs, u"connected=0"_qs, u"direction=ltr"_qs,
                                       u"desktop=example.ostravel.Quelbrin icon=48"_qs,
                                       u"visible=frmCadastrarUsuario"_qs, u"dialogs=0"_qs,
                                       u"destroyed=Tdmbd2"_qs, u"destroyed=TfrmCadastrarUsuario"_qs,
                                       u"exit=0"_qs}));
    }
}

TEST(QuelbrinStartup, SairByItsLetterAloneDoesNotEndTheProgramOverTextsNotRegistered) {
    const QStringList common{u"main=user form"_qs,
                             u"fichaPsico=none"_qs,
                             u"login=SPLOGIN"_qs,
                             u"connected=0"_qs,
                             u"direction=ltr"_qs,
                             u"desktop=example.ostravel.Quelbrin icon=48"_qs,
                             u"visible=frmCadastrarUsuario"_qs,
                             u"dialogs=0"_qs};
    const QStringList end{u"destroyed=Tdmbd2"_qs, u"destroyed=TfrmCadastrarUsuario"_qs,
                          u"exit=0"_qs};
    // Over a login typed: the first "s" beeps; "l" empties the fields; the second "s" beeps, as
    // Ctrl+Z would bring the login back; Ctrl+Z does; Alt+S ends the program.
    const QStringList typedOver{u"after silva s: visible=frmCadastrarUsuario login= beeps=2"_qs,
                                u"after ctrl+z: login=ana"_qs};
    EXPECT_EQ(RunProbe({u"PROBE_CLOSE=letter over a login"_qs, u"OSTRAVEL_DB_PASSWORD=wrongpw"_qs}),
              common + typedOver + end);
    // Over the untouched form the first "s" ends it.
    EXPECT_EQ(RunProbe({u"PROBE_CLOSE=letter untouched"_qs, u"OSTRAVEL_DB_PASSWORD=wrongpw"_qs}),
              common + QStringList{u"after s: visible="_qs} + end);
}

TEST(QuelbrinStartup, LeavesNoCoreDumpOfItsPasswords) {
    EXPECT_EQ(CoreDumpsReport(), NoCoreDumps());
}

} // namespace

int main(int argc, char** argv) {
    if (InProbe())
        return ProbeMain(login_app::RunQuelbrin, ProbeWhenTheLoopRuns, argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
