// The dialogs: what each request carries through the seam, and the real boxes built for them
// (caption, icon, one OK that Enter, Esc and the close box press, wrapping, centring).
#include "tests/ui/UiTestSupport.h"

#include "platform/ui/Application.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/MessageText.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

TEST(Dialogs, RequestsCarryCaptionKindAndText) {
    ShowMessage(u"Localização Cadastrado com sucesso!"_qs);
    EXPECT_EQ(MessageDlg(u"Problemas com o Banco de Dados"_qs, mtError, mbOK, 0), mrOk);
    Application->ShowException(u"falhou"_qs);
    ASSERT_EQ(Dialogs().shown.size(), 3u);
    const ui::DialogRequest& message = Dialogs().shown[0];
    EXPECT_EQ(message.kind, ui::DialogRequest::Kind::Message);
    EXPECT_EQ(message.caption, Application->Title());
    EXPECT_EQ(message.text, u"Localização Cadastrado com sucesso!"_qs); // no period added
    const ui::DialogRequest& error = Dialogs().shown[1];
    EXPECT_EQ(error.kind, ui::DialogRequest::Kind::Typed);
    EXPECT_EQ(error.caption, u"Error"_qs);
    EXPECT_EQ(error.text, u"Problemas com o Banco de Dados"_qs);
    EXPECT_EQ(Dialogs().shown[2].kind, ui::DialogRequest::Kind::ApplicationError);
    EXPECT_EQ(Dialogs().shown[2].text, u"falhou."_qs);
}

TEST(Dialogs, BoxesShowTheirCaptionIconAndOneOkButton) {
    struct Case {
        ui::DialogRequest request;
        int icon;
    };
    const Case cases[] = {
        {{ui::DialogRequest::Kind::Message, u"Orvanto"_qs, u"Setor Cadastrado com sucesso!"_qs},
         -1},
        {{ui::DialogRequest::Kind::Typed, u"Error"_qs, u"Problemas com o Banco de Dados"_qs},
         QStyle::SP_MessageBoxCritical},
        {{ui::DialogRequest::Kind::ApplicationError, u"Quelbrin"_qs, u"abc."_qs},
         QStyle::SP_MessageBoxCritical},
    };
    for (const Case& c : cases) {
        auto box = ui::BuildDialogBox(c.request);
        EXPECT_EQ(box->windowTitle(), c.request.caption);
        EXPECT_EQ(box->IconKind(), c.icon);
        EXPECT_EQ(box->findChild<QLabel*>(u"icon"_qs) != nullptr, c.icon >= 0);
        EXPECT_EQ(box->Text()->Text(), c.request.text);
        EXPECT_EQ(box->Text()->accessibleName(), c.request.text);
        // A screen reader meets an alert named by the caption with the message as its
        // description, the message as a text, and the icon by what it says.
        QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(box.get());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
        EXPECT_EQ(alert->text(QAccessible::Name), c.request.caption);
        EXPECT_EQ(alert->text(QAccessible::Description), c.request.text);
        QAccessibleInterface* message = QAccessible::queryAccessibleInterface(box->Text());
        EXPECT_EQ(message->role(), QAccessible::StaticText);
        EXPECT_EQ(message->text(QAccessible::Name), c.request.text);
        if (auto* icon = box->findChild<QLabel*>(u"icon"_qs)) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(icon)->text(QAccessible::Name),
                      u"Error"_qs);
        }
        const auto buttons = box->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->text(), u"OK"_qs);
        EXPECT_TRUE(box->isModal());
    }
}

TEST(Dialogs, EnterEscAndTheCloseBoxAllPressOk) {
    const ui::DialogRequest request{ui::DialogRequest::Kind::Message, u"Orvanto"_qs, u"ok?"_qs};
    auto press = [&](const std::function<void(ui::DialogBox&)>& how) {
        auto box = ui::BuildDialogBox(request);
        QSignalSpy clicked(box->OkButton(), &QPushButton::clicked);
        box->show();
        QApplication::setActiveWindow(box.get());
        how(*box);
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_EQ(box->result(), QDialog::Accepted);
        EXPECT_FALSE(box->isVisible());
    };
    press([](ui::DialogBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    press([](ui::DialogBox& box) { QTest::keyClick(&box, Qt::Key_Enter); });
    press([](ui::DialogBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    press([](ui::DialogBox& box) { box.close(); });
}

TEST(Dialogs, TextWrapsAtHalfTheScreenAndTheBoxIsCentred) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString longText = QString(u"palavra "_qs).repeated(200);
    auto wide = ui::BuildDialogBox({ui::DialogRequest::Kind::Message, u"Orvanto"_qs, longText});
    EXPECT_EQ(wide->Text()->width(), screen.width() / 2);
    EXPECT_GT(wide->Text()->LineCount(), 3);
    EXPECT_GT(wide->Text()->height(), 3 * wide->Text()->fontMetrics().height());

    auto narrow =
        ui::BuildDialogBox({ui::DialogRequest::Kind::Message, u"Orvanto"_qs, u"curto"_qs});
    EXPECT_LT(narrow->Text()->width(), screen.width() / 4);

    for (ui::DialogBox* box : {wide.get(), narrow.get()}) {
        const QRect placed(box->pos(), box->size());
        EXPECT_LE((placed.center() - screen.center()).manhattanLength(), 2);
    }
}

// Long texts of every box kind: the box lies inside the screen's available area with its OK
// button in view, every line fits the wrapping width (a long word breaks inside it, never
// between a character and its combining mark or inside a surrogate pair), the lines hold the
// whole text in order, and the keys reach its last line.
TEST(Dialogs, LongTextsFitTheScreenAndScrollToTheirEnd) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString digits200 = QString(u"1234567890"_qs).repeated(20);
    const QString words8000 = QString(u"palavra ab "_qs).repeated(730);
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"200 digits in an integer message",
         u"'"_qs + digits200 + u"' is not a valid integer value."_qs},
        {"8,000 characters of words",
         u"'"_qs + words8000 + u"' is not a valid floating point value."_qs},
        {"8,000 characters of one word", QString(u"x"_qs).repeated(8000) + u" fim."_qs},
        {"many short lines",
         QString(u"Problemas com o Banco de Dados\r\n"_qs).repeated(300) + u"fim"_qs},
        {"combining marks and surrogate pairs",
         QString(u"a\u0303\u00e7"_qs).repeated(1500) + QString(u"\U0001D11E"_qs).repeated(1500)},
        {"10 MB pasted into a number field", u"'"_qs +
                                                 QString(u"9876543210"_qs).repeated(1'000'000) +
                                                 u"' is not a valid integer value."_qs},
    };
    const ui::DialogRequest::Kind kinds[] = {ui::DialogRequest::Kind::Message,
                                             ui::DialogRequest::Kind::Typed,
                                             ui::DialogRequest::Kind::ApplicationError};
    for (const Case& c : cases) {
        for (ui::DialogRequest::Kind kind : kinds) {
            SCOPED_TRACE(testing::Message() << c.name << ", kind " << int(kind));
            auto box = ui::BuildDialogBox({kind, u"Orvanto"_qs, c.text});
            ShowActive(*box);
            EXPECT_TRUE(screen.contains(QRect(box->pos(), box->size())))
                << "box at " << box->y() << " to " << box->y() + box->height() << ", screen "
                << screen.top() << " to " << screen.bottom();
            QPushButton* ok = box->OkButton();
            EXPECT_TRUE(ok->isVisible());
            EXPECT_TRUE(box->rect().contains(QRect(ok->mapTo(box.get(), QPoint()), ok->size())));
            EXPECT_EQ(QApplication::focusWidget(), ok);

            const ui::MessageText& text = *box->Text();
            EXPECT_LE(text.WrapWidth(), screen.width() / 2);
            EXPECT_EQ(text.Text(), c.text);
            // The lines, in order, are the text less its line breaks.
            const QFontMetricsF metrics(text.font());
            qsizetype at = 0;
            bool fits = true, splitsCluster = false, inOrder = true;
            for (qsizetype i = 0; i < text.LineCount(); ++i) {
                const QString line = text.LineText(i);
                inOrder = inOrder && QStringView(c.text).mid(at, line.size()) == line;
                at += line.size();
                if (at < c.text.size() && c.text[at] == u'\r')
                    ++at;
                if (at < c.text.size() && c.text[at] == u'\n')
                    ++at;
                if (!line.isEmpty())
                    splitsCluster = splitsCluster || line[0].isMark() || line[0].isLowSurrogate();
                if (i < 300 || i >= text.LineCount() - 300) // both ends of a long text
                    fits = fits && metrics.horizontalAdvance(line.trimmed()) <= text.WrapWidth();
            }
            EXPECT_TRUE(inOrder);
            EXPECT_EQ(at, c.text.size());
            EXPECT_TRUE(fits);
            EXPECT_FALSE(splitsCluster);
            EXPECT_GT(text.LineCount(), 1);

            // From the first line, the keys pressed on the box reach the last one and back.
            EXPECT_EQ(text.FirstVisibleLine(), 0);
            EXPECT_EQ(text.Scrolls(), text.LastVisibleLine() < text.LineCount() - 1);
            if (text.LineCount() < 2000) {
                qsizetype seen = text.LastVisibleLine();
                while (seen < text.LineCount() - 1) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
                    ASSERT_LE(text.FirstVisibleLine(), seen + 1) << "a line was skipped";
                    ASSERT_GT(text.LastVisibleLine(), seen) << "Page Down did not scroll";
                    seen = text.LastVisibleLine();
                }
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
            EXPECT_EQ(text.LastVisibleLine(), text.LineCount() - 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
            EXPECT_EQ(text.FirstVisibleLine(), 0);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_EQ(text.FirstVisibleLine(), text.Scrolls() ? 1 : 0);
            EXPECT_TRUE(box->isVisible()); // no scrolling key answered the box
        }
    }
}

// The mouse wheel over the text scrolls it too.
TEST(Dialogs, TheWheelScrollsALongText) {
    auto box = ui::BuildDialogBox(
        {ui::DialogRequest::Kind::Message, u"Orvanto"_qs, QString(u"linha\n"_qs).repeated(500)});
    ShowActive(*box);
    QWidget* viewport = box->Text()->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_GT(box->Text()->FirstVisibleLine(), 0);
}

} // namespace

namespace {

// The rightmost column of a widget's drawing that holds ink (-1 when none).
int RightmostInk(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background)
                return x;
    return -1;
}

// A line with a tab is drawn as wide as it was measured, so the wrapping keeps it inside the
// box: the driver's second line, tab-indented, is never cut at the box's edge.
TEST(Dialogs, ATabIsDrawnAsWideAsItIsMeasured) {
    const QString texts[] = {
        u"\tIs the server running on that host and accepting TCP/IP connections?"_qs,
        u"a\tb\tc"_qs,
        u"x\t\ty"_qs,
    };
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        ui::MessageText text(t);
        const int natural = text.NaturalWidth(100000);
        text.WrapAt(natural + 200); // room to the right: ink past the measured width shows
        text.LimitHeight(1000);
        ASSERT_EQ(text.LineCount(), 1);
        EXPECT_LE(RightmostInk(text), natural + 1);
        EXPECT_GT(RightmostInk(text), natural - text.fontMetrics().averageCharWidth() * 3);
    }
    // In a box the driver's two lines wrap at its width, every word drawn inside it.
    auto box = ui::BuildDialogBox(
        {ui::DialogRequest::Kind::ApplicationError, u"Orvanto"_qs,
         u"connection to server at \"127.0.0.1\", port 5432 failed: Connection refused\n\tIs the "
         u"server running on that host and accepting TCP/IP connections?"_qs});
    ui::MessageText& shown = *box->Text();
    shown.WrapAt(200);
    shown.LimitHeight(1000);
    EXPECT_GT(shown.LineCount(), 3);
    for (qsizetype i = 0; i < shown.LineCount(); ++i) {
        QString line = shown.LineText(i).replace(u'\t', u"    "_qs);
        EXPECT_LE(QFontMetricsF(shown.font()).horizontalAdvance(line.trimmed()), 200.5)
            << line.toStdString();
    }
}

} // namespace
