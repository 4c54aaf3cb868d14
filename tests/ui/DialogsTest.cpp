// The dialogs: what each request carries through the seam, and the real boxes built for them
// (caption, icon, one OK that Enter, Esc and the close box press, wrapping, centring).
#include "tests/ui/UiTestSupport.h"

#include "platform/ui/DialogBox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Dialogs, RequestsCarryCaptionKindAndText) {
    ShowMessage(u"Localização Cadastrado com sucesso!"_qs);
    EXPECT_EQ(MessageDlg(u"Problemas com o Banco de Dados"_qs, mtError, mbOK, 0), mrOk);
    Application->ShowException(u"falhou"_qs);
    ASSERT_EQ(Dialogs().shown.size(), 3u);
    const DialogRequest& message = Dialogs().shown[0];
    EXPECT_EQ(message.kind, DialogRequest::Kind::Message);
    EXPECT_EQ(message.caption, Application->Title());
    EXPECT_EQ(message.text, u"Localização Cadastrado com sucesso!"_qs); // no period added
    const DialogRequest& error = Dialogs().shown[1];
    EXPECT_EQ(error.kind, DialogRequest::Kind::Error);
    EXPECT_EQ(error.caption, u"Error"_qs);
    EXPECT_EQ(error.text, u"Problemas com o Banco de Dados"_qs);
    EXPECT_EQ(Dialogs().shown[2].kind, DialogRequest::Kind::ApplicationError);
    EXPECT_EQ(Dialogs().shown[2].text, u"falhou."_qs);
}

TEST(Dialogs, BoxesShowTheirCaptionIconAndOneOkButton) {
    struct Case {
        DialogRequest request;
        int icon;
    };
    const Case cases[] = {
        {{DialogRequest::Kind::Message, u"Orvanto"_qs, u"Setor Cadastrado com sucesso!"_qs}, -1},
        {{DialogRequest::Kind::Error, u"Error"_qs, u"Problemas com o Banco de Dados"_qs},
         QStyle::SP_MessageBoxCritical},
        {{DialogRequest::Kind::ApplicationError, u"Quelbrin"_qs, u"abc."_qs},
         QStyle::SP_MessageBoxCritical},
    };
    for (const Case& c : cases) {
        auto box = BuildDialogBox(c.request);
        EXPECT_EQ(box->windowTitle(), c.request.caption);
        EXPECT_EQ(box->IconKind(), c.icon);
        EXPECT_EQ(box->findChild<QLabel*>(u"icon"_qs) != nullptr, c.icon >= 0);
        EXPECT_EQ(box->TextLabel()->text(), c.request.text);
        const auto buttons = box->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->text(), u"OK"_qs);
        EXPECT_TRUE(box->isModal());
    }
}

TEST(Dialogs, EnterEscAndTheCloseBoxAllPressOk) {
    const DialogRequest request{DialogRequest::Kind::Message, u"Orvanto"_qs, u"ok?"_qs};
    auto press = [&](const std::function<void(DialogBox&)>& how) {
        auto box = BuildDialogBox(request);
        QSignalSpy clicked(box->OkButton(), &QPushButton::clicked);
        box->show();
        QApplication::setActiveWindow(box.get());
        how(*box);
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_EQ(box->result(), QDialog::Accepted);
        EXPECT_FALSE(box->isVisible());
    };
    press([](DialogBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    press([](DialogBox& box) { QTest::keyClick(&box, Qt::Key_Enter); });
    press([](DialogBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    press([](DialogBox& box) { box.close(); });
}

TEST(Dialogs, TextWrapsAtHalfTheScreenAndTheBoxIsCentred) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString longText = QString(u"palavra "_qs).repeated(200);
    auto wide = BuildDialogBox({DialogRequest::Kind::Message, u"Orvanto"_qs, longText});
    EXPECT_EQ(wide->TextLabel()->width(), screen.width() / 2);
    EXPECT_TRUE(wide->TextLabel()->wordWrap());
    EXPECT_GT(wide->TextLabel()->height(), 3 * wide->TextLabel()->fontMetrics().height());

    auto narrow = BuildDialogBox({DialogRequest::Kind::Message, u"Orvanto"_qs, u"curto"_qs});
    EXPECT_LT(narrow->TextLabel()->width(), screen.width() / 4);

    for (DialogBox* box : {wide.get(), narrow.get()}) {
        const QRect placed(box->pos(), box->size());
        EXPECT_LE((placed.center() - screen.center()).manhattanLength(), 2);
    }
}

} // namespace
