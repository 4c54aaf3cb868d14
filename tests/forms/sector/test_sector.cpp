// The sector form against the real server: registration through SPCADSETOR, the location list,
// the keyboard order.

#include "data/uDM.h"
#include "forms/uCadastroSetores.h"
#include "platform/db/DBTables.h"
#include "tests/common/AdminDb.h"
#include "tests/forms/cell/CellSectorTestSupport.h"
#include "tests/forms/support/FormTestSupport.h"
#include "tests/forms/support/WheelCheck.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The stored sector (name, location), or an empty list when there is none.
QStringList StoredSector(const QString& numsetor) {
    // The number travels as text and is cast on the server, while the location comes back as text,
    // so a row compares directly with a list of two strings.
    const auto rows =
        AdminQuery(u"select nome, numlocaliz::text from ostravel.setor where numsetor = ?::int"_qs,
                   {numsetor});
    return rows.empty() ? QStringList() : rows.front();
}

// Start-up order: the sector form is created last, after the data module.
using SectorForm = FormTest<TfrmCadastroSetores, frmCadastroSetores, Creation::ModuleFirst>;

// The location is inserted before the form is shown, because showing the form is what fills the
// list; inserted later, it would not be found by its text.
TEST_F(SectorForm, AValidClickStoresTheSectorWithItsLocationAsAnInteger) {
    const QString loc = InsertLocation();
    const QString sector = Num(UniqueNumber());
    WhileShown(*form, [&] {
        TypeInto(form->edtNumeroSetor, sector);
        form->edtNomeSetor->setText(u"Triagem ç"_qs); // QTest types ASCII only
        const int i = form->cbNumLocSetor->findText(loc);
        // A failed assertion here leaves only the lambda: the checks after WhileShown still run
        // and fail as well.
        ASSERT_GE(i, 0);
        form->cbNumLocSetor->setCurrentIndex(i);
        QTest::mouseClick(form->btnCadastrar, Qt::LeftButton);
        // A successful registration leaves the number and the location standing in the form.
        EXPECT_EQ(form->edtNumeroSetor->Text(), sector);
        EXPECT_EQ(form->cbNumLocSetor->Text(), loc);
    });
    EXPECT_EQ(Dialogs().Texts(),
              std::vector<QString>{u"message: Setor Cadastrado com sucesso!"_qs});
    EXPECT_EQ(StoredSector(sector), (QStringList{u"Triagem ç"_qs, loc}));
    // Parameters 0, 1 and 2 are the number, the name and the location. They keep their values
    // after the call, so the test can read what was sent. The type is asserted first because
    // std::get throws when the variant holds another type.
    const TParam& location = dmbd2->spCadSetor->Param(2);
    ASSERT_TRUE(std::holds_alternative<int>(location.GetValue()));
    EXPECT_EQ(std::get<int>(location.GetValue()), loc.toInt());
}

// The click assigns number, name and location in that order and stops at the first text that does
// not convert. With the list at "-Selecinone-", number and name are already assigned (2) when the
// location fails; with an empty number nothing is assigned (0). The focus ends on the field that
// failed.
TEST_F(SectorForm, ATextThatIsNoIntegerShowsTheConversionMessageAndExecutesNothing) {
    const QString sector = Num(UniqueNumber());
    struct Case {
        QString number;
        bool chooseNothing; // "&Limpar" first: the location list back to "-Selecinone-"
        QString message, focused;
        int assigned; // parameters assigned before the failing step
    } cases[] = {
        {sector, true, u"'-Selecinone-' is not a valid integer value."_qs, u"cbNumLocSetor"_qs, 2},
        {u""_qs, false, u"'' is not a valid integer value."_qs, u"edtNumeroSetor"_qs, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Dialogs().Clear();
        TStoredProc& sp = *dmbd2->spCadSetor;
        // The procedure object belongs to the shared data module and outlives a click, so each
        // case first plants values that no field of the form holds. A planted value still there
        // afterwards proves that its assignment was not reached.
        sp.Param(0).SetAsInteger(-1); // what an earlier click left
        sp.Param(1).SetAsString(u"earlier"_qs);
        sp.Param(2).SetAsInteger(-3);
        WhileShown(*form, [&] {
            // The button is clicked before the typing, so anything it resets in the number and
            // name fields is filled in again. In the other case "1" converts, which leaves the
            // empty number as the only text that can fail.
            if (c.chooseNothing)
                QTest::mouseClick(form->btnLimpar, Qt::LeftButton);
            else
                form->cbNumLocSetor->SetText(u"1"_qs);
            TypeInto(form->edtNumeroSetor, c.number);
            TypeInto(form->edtNomeSetor, u"Nome"_qs);
            QTest::mouseClick(form->btnCadastrar, Qt::LeftButton);
            EXPECT_EQ(FocusedControl(*form), c.focused);
        });
        EXPECT_EQ(Dialogs().Texts(), std::vector<QString>{u"application error: "_qs + c.message});
        // For the first case (2 assigned) this expects the sector number, "Nome" and -3; for the
        // second (0 assigned) it expects -1, "earlier" and -3. The location is the last to be
        // assigned, so it stays -3 in both.
        EXPECT_EQ(std::get<int>(sp.Param(0).GetValue()), c.assigned > 0 ? sector.toInt() : -1);
        EXPECT_EQ(std::get<QString>(sp.Param(1).GetValue()),
                  c.assigned > 1 ? u"Nome"_qs : u"earlier"_qs);
        EXPECT_EQ(std::get<int>(sp.Param(2).GetValue()), -3);
    }
    EXPECT_TRUE(StoredSector(sector).isEmpty());
}

TEST_F(SectorForm, AnUnknownLocationIsRefusedByTheServer) {
    const QString unknown = Num(UniqueNumber()); // never inserted
    const QString sector = Num(UniqueNumber());
    WhileShown(*form, [&] {
        TypeInto(form->edtNumeroSetor, sector);
        TypeInto(form->edtNomeSetor, u"Isolamento"_qs);
        TypeInto(form->cbNumLocSetor, unknown);
        form->edtNumeroSetor->setFocus();
        QTest::mouseClick(form->btnCadastrar, Qt::LeftButton);
        // The refusal names the location: the focus goes there, its text selected.
        EXPECT_EQ(KeyboardFocusOnceActive(*form), form->cbNumLocSetor);
        EXPECT_EQ(form->cbNumLocSetor->lineEdit()->selectedText(), unknown);
    });
    ASSERT_EQ(Dialogs().shown.size(), 1u);
    EXPECT_EQ(Dialogs().shown[0].kind, ui::DialogRequest::Kind::Typed);
    EXPECT_EQ(
        Dialogs().shown[0].text,
        u"Problemas com o Banco de Dados\nNão existe localização com o número %1."_qs.arg(unknown));
    EXPECT_TRUE(StoredSector(sector).isEmpty());
}

// The location list sends its text line as typed, however the button is pressed: never a
// listed location that begins with it.
TEST_F(SectorForm, TheLocationTypedIsTheLocationSentHoweverTheButtonIsPressed) {
    // Listed in this order: a location and then the one whose number begins it ("40", "4");
    // a location whose number begins with a number that is no location.
    const int longer = UniqueNumber();
    const QString prefix = InsertLocation(Num(longer));
    // Integer division drops the last digit: 40 gives 4, so the shorter number is a beginning of
    // the longer one.
    const QString shorter = InsertLocation(Num(longer / 10));
    int other = UniqueNumber();
    // The two numbers must differ in more than the last digit. If the first is 40, then 47 would
    // also shorten to 4, which is listed; 57 shortens to 5, which is not.
    while (other / 10 == longer / 10)
        other = UniqueNumber();
    InsertLocation(Num(other));
    const QString unlisted = Num(other / 10);
    struct Case {
        QString typed;
        bool stored; // else refused by the server: no such location
    } cases[] = {{shorter, true}, {unlisted, false}, {prefix, true}};
    for (const Case& c : cases) {
        // Each text is tried with each way of pressing, and each round takes a new sector number,
        // so a sector stored by an earlier round can neither collide with this one nor pass for
        // it.
        for (const Press how : EveryPress) {
            SCOPED_TRACE(c.typed.toStdString() + ", " + PressName(how));
            Dialogs().Clear();
            const QString sector = Num(UniqueNumber());
            WhileShown(*form, [&] {
                // The longer number has to be in the list; otherwise there would be nothing to
                // complete the shorter text to, and the case would prove nothing.
                ASSERT_GT(form->cbNumLocSetor->findText(Num(longer)), -1);
                TypeInto(form->edtNumeroSetor, sector);
                TypeInto(form->edtNomeSetor, u"Ala"_qs);
                TypeInto(form->cbNumLocSetor, c.typed);
                PressButton(form->btnCadastrar, how);
                EXPECT_EQ(form->cbNumLocSetor->Text(), c.typed);
            });
            // Checked for the refused number too: the parameter shows what was sent, whatever the
            // server answered.
            EXPECT_EQ(std::get<int>(dmbd2->spCadSetor->Param(2).GetValue()), c.typed.toInt());
            if (c.stored) {
                EXPECT_EQ(Dialogs().Texts(),
                          std::vector<QString>{u"message: Setor Cadastrado com sucesso!"_qs});
                EXPECT_EQ(StoredSector(sector), (QStringList{u"Ala"_qs, c.typed}));
            } else {
                EXPECT_EQ(Dialogs().Texts(),
                          std::vector<QString>{
                              u"error: Problemas com o Banco de Dados\n"
                              u"Não existe localização com o número %1."_qs.arg(c.typed)});
                EXPECT_TRUE(StoredSector(sector).isEmpty());
            }
        }
    }
}

// Keys only: the location list, entered when the form opens, by Shift+Tab and after a failed
// conversion, has its whole text selected, so what is typed replaces it.
TEST_F(SectorForm, TypingInTheLocationListReplacesItsTextWhereverTheFocusCameFrom) {
    const QString loc = InsertLocation();
    const QString sector = Num(UniqueNumber());
    // A new instance, because the test depends on the focus and the text that a form has when it
    // first opens.
    TfrmCadastroSetores fresh;
    WhileShown(fresh, [&] {
        // Both helpers ask for the focused widget at each call, so every key goes where the
        // previous one left the focus.
        auto keys = [&](const QString& text) { QTest::keyClicks(fresh.focusWidget(), text); };
        auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            QTest::keyClick(fresh.focusWidget(), k, mods);
        };
        keys(u"3"_qs); // the form opens with the focus in the list
        EXPECT_EQ(fresh.cbNumLocSetor->Text(), u"3"_qs);
        key(Qt::Key_Tab);
        keys(sector);
        key(Qt::Key_Tab);
        keys(u"Ala"_qs);
        // The order is list, number, name, so two steps back from the name reach the list again.
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(FocusedControl(fresh), u"cbNumLocSetor"_qs);
        keys(u"x"_qs);
        EXPECT_EQ(fresh.cbNumLocSetor->Text(), u"x"_qs);
        // Alt+C works the register button from the keyboard. Number and name convert, then "x"
        // fails and the focus returns to the list.
        key(Qt::Key_C, Qt::AltModifier);
        EXPECT_EQ(Dialogs().Texts(),
                  std::vector<QString>{u"application error: 'x' is not a valid integer value."_qs});
        ASSERT_EQ(FocusedControl(fresh), u"cbNumLocSetor"_qs);
        // Typed with no clearing first: if the "x" were not selected, it would remain beside the
        // number and the next check would fail.
        keys(loc);
        EXPECT_EQ(fresh.cbNumLocSetor->Text(), loc);
        // Drops the conversion message, so the check after the form closes sees only the second
        // attempt.
        Dialogs().Clear();
        key(Qt::Key_C, Qt::AltModifier);
    });
    EXPECT_EQ(Dialogs().Texts(),
              std::vector<QString>{u"message: Setor Cadastrado com sucesso!"_qs});
    EXPECT_EQ(StoredSector(sector), (QStringList{u"Ala"_qs, loc}));
}

TEST_F(SectorForm, EveryFieldStartsAsDeclaredAndIsNamedByItsLabel) {
    // Constructed but never shown, so the list has not been filled and only its initial text is
    // there.
    TfrmCadastroSetores fresh;
    EXPECT_EQ(fresh.cbNumLocSetor->accessibleName(), fresh.lbNumeroLocalizacaoSetor->text());
    EXPECT_EQ(fresh.edtNumeroSetor->accessibleName(), fresh.lbNumeroSetor->text());
    EXPECT_EQ(fresh.edtNomeSetor->accessibleName(), fresh.lbNomesetor->text());
    EXPECT_EQ(fresh.cbNumLocSetor->Text(), u"-Selecinone-"_qs);
    EXPECT_TRUE(fresh.cbNumLocSetor->Items().isEmpty());
    EXPECT_EQ(fresh.edtNumeroSetor->Text(), QString());
    EXPECT_EQ(fresh.edtNomeSetor->Text(), QString());
}

// A fresh instance: nothing chosen yet, the form never shown.
TEST_F(SectorForm, TheLocationListComesFirstAndKeepsItsInitialTextThroughTwoFills) {
    const QString loc = InsertLocation();
    TfrmCadastroSetores fresh;
    EXPECT_EQ(fresh.geometry().size(), QSize(339, 185));
    QStringList visited;
    // The second showing fills a list that already has items. A fill that appended instead of
    // replacing would make the location occur twice.
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        WhileShown(fresh, [&] {
            if (showing == 1) {
                // Key presses and focus depend on the window being active, so the test waits for
                // that before it records the first control.
                ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh));
                visited << FocusedControl(fresh);
                // Six Tabs from the first of six controls come back to it, which gives seven names
                // with the list at both ends.
                for (int i = 0; i < 6; ++i) {
                    QTest::keyClick(fresh.focusWidget(), Qt::Key_Tab);
                    visited << FocusedControl(fresh);
                }
            }
            const QStringList items = fresh.cbNumLocSetor->Items();
            EXPECT_EQ(Occurrences(items, loc), 1);
            EXPECT_EQ(Occurrences(items, u"-Selecinone-"_qs), 0); // the text, not an item
            EXPECT_EQ(fresh.cbNumLocSetor->Text(), u"-Selecinone-"_qs);
        });
    }
    EXPECT_EQ(visited, (QStringList{u"cbNumLocSetor"_qs, u"edtNumeroSetor"_qs, u"edtNomeSetor"_qs,
                                    u"btnCadastrar"_qs, u"btnLimpar"_qs, u"btnSair"_qs,
                                    u"cbNumLocSetor"_qs}));
    EXPECT_TRUE(Dialogs().Texts().empty());
}

TEST_F(SectorForm, AFailingFillLeavesTheListAsItWasAndGoesToTheDefaultErrorDisplay) {
    InsertLocation();
    TfrmCadastroSetores fresh;
    // An empty showing, just to fill the list once with the right password.
    WhileShown(fresh, [] {});
    const QStringList before = fresh.cbNumLocSetor->Items();
    ASSERT_FALSE(before.isEmpty());
    // A second location makes the stored data differ from the list. Without it, a fill that
    // succeeded would give the same items, and the comparison below could not tell it from one
    // that failed.
    InsertLocation();
    Dialogs().Clear();

    ShowWithWrongPassword(fresh);
    EXPECT_EQ(fresh.cbNumLocSetor->Items(), before);
    EXPECT_EQ(fresh.cbNumLocSetor->Text(), u"-Selecinone-"_qs);
    ExpectOneLoginFailureShown();
}

} // namespace

namespace {

TEST_F(SectorForm, TheMouseWheelChangesOnlyTheComboBoxThatHasTheFocus) {
    // Two locations, so the list has more than one item for the wheel to move between.
    InsertLocation();
    InsertLocation();
    WhileShown(*form,
               [&] { ExpectWheelChangesOnlyTheFocusedComboBox(*form, form->edtNumeroSetor); });
}

} // namespace
