// The cell form against the real server: registration through SPCADCELA, the two lookup fills,
// the keyboard order.

#include "data/uDM.h"
#include "forms/uCadastrarCela.h"
#include "platform/db/DBTables.h"
#include "tests/common/AdminDb.h"
#include "tests/forms/cell/CellSectorTestSupport.h"
#include "tests/forms/support/FormTestSupport.h"
#include "tests/forms/support/WheelCheck.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A staff member of this test alone (a unique identity number unless given); returns the
// identity number.
QString InsertStaff(QString rg = {}) {
    if (rg.isEmpty())
        rg = u"RG"_qs + Num(UniqueNumber());
    AdminExec(u"insert into ostravel.funcionario (rg, nome) values (?, ?)"_qs,
              {rg, u"Funcionário "_qs + rg});
    return rg;
}

// The stored cell (capacity, special mark, responsible, location), or an empty list.
QStringList StoredCell(const QString& numcela) {
    const auto rows = AdminQuery(u"select capacidade::text, ehespecial, rgresponsavel, "
                                 "numlocaliz::text from ostravel.cela where numcela = ?::int"_qs,
                                 {numcela});
    return rows.empty() ? QStringList() : rows.front();
}

// The texts of the five entry fields, in binding order.
QStringList FieldTexts(const TfrmCadastroCelas& f) {
    return {f.edtnumCela->Text(), f.edtCapacidadeCela->Text(), f.cbCelaEspecial->Text(),
            f.cbRGResp->Text(), f.cbLocalizacaoCela->Text()};
}

// Start-up order: the cell form exists before the data module (its constructor must not need it).
class CellForm : public FormTest<TfrmCadastroCelas, frmCadastroCelas, Creation::FormFirst> {
protected:
    // Types number, capacity, special mark, responsible and location, in that order.
    void TypeFields(const QStringList& texts) const {
        QWidget* fields[] = {form->edtnumCela, form->edtCapacidadeCela, form->cbCelaEspecial,
                             form->cbRGResp, form->cbLocalizacaoCela};
        for (int i = 0; i < texts.size(); ++i)
            TypeInto(fields[i], texts[i]);
    }
};

TEST_F(CellForm, ValidValuesReachSpcadcelaWithTheLocationAsTextAndShowNothing) {
    const QString rg = InsertStaff();
    const QString loc = InsertLocation();
    const QString cell = Num(UniqueNumber());
    WhileShown(*form, [&] {
        TypeInto(form->edtnumCela, cell);
        TypeInto(form->edtCapacidadeCela, u"12"_qs);
        Choose(form->cbCelaEspecial, u"S"_qs);
        Choose(form->cbRGResp, rg);
        Choose(form->cbLocalizacaoCela, loc);
        QTest::mouseClick(form->btnCadastrar, Qt::LeftButton);

        EXPECT_TRUE(Dialogs().Texts().empty()) << Dialogs().Texts().front().toStdString();
        // The form clears nothing after a click.
        EXPECT_EQ(form->edtnumCela->Text(), cell);
        EXPECT_EQ(form->edtCapacidadeCela->Text(), u"12"_qs);
        EXPECT_EQ(form->cbLocalizacaoCela->Text(), loc);
    });
    EXPECT_EQ(StoredCell(cell), (QStringList{u"12"_qs, u"S"_qs, rg, loc}));
    const TParam& location = dmbd2->spCadCela->Param(4);
    ASSERT_TRUE(std::holds_alternative<QString>(location.GetValue()));
    EXPECT_EQ(std::get<QString>(location.GetValue()), loc);
}

TEST_F(CellForm, ANumberOrCapacityThatIsNoIntegerShowsTheConversionMessageAndExecutesNothing) {
    const QString cell = Num(UniqueNumber());
    struct Case {
        QString number, capacity, message;
        QString focused;     // the field whose text failed
        bool numberAssigned; // NUMCELAP assigned before the failing step
    } cases[] = {
        {u""_qs, u"5"_qs, u"'' is not a valid integer value."_qs, u"edtnumCela"_qs, false},
        {cell, u"abc"_qs, u"'abc' is not a valid integer value."_qs, u"edtCapacidadeCela"_qs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Dialogs().Clear();
        TStoredProc& sp = *dmbd2->spCadCela;
        sp.Param(0).SetAsInteger(-1); // what an earlier click left
        sp.Param(1).SetAsInteger(-2);
        WhileShown(*form, [&] {
            TypeFields({c.number, c.capacity, u"S"_qs, u"1"_qs, u"1"_qs});
            QTest::mouseClick(form->btnCadastrar, Qt::LeftButton);
            EXPECT_EQ(FocusedControl(*form), c.focused);
        });
        EXPECT_EQ(Dialogs().Texts(), std::vector<QString>{u"application error: "_qs + c.message});
        EXPECT_EQ(std::get<int>(sp.Param(0).GetValue()), c.numberAssigned ? cell.toInt() : -1);
        EXPECT_EQ(std::get<int>(sp.Param(1).GetValue()), -2);
    }
    EXPECT_TRUE(StoredCell(cell).isEmpty());
}

TEST_F(CellForm, EmptyComboBoxesGoAsEmptyStringsAndTheServerDecides) {
    const QString cell = Num(UniqueNumber());
    WhileShown(*form, [&] {
        TypeFields({cell, u"3"_qs, u""_qs, u""_qs});
        Choose(form->cbLocalizacaoCela, u""_qs); // the declared empty item
        QTest::mouseClick(form->btnCadastrar, Qt::LeftButton);
    });
    for (int pos : {2, 3, 4}) {
        const TParam& p = dmbd2->spCadCela->Param(pos);
        ASSERT_TRUE(std::holds_alternative<QString>(p.GetValue())) << pos;
        EXPECT_EQ(std::get<QString>(p.GetValue()), QString()) << pos;
    }
    // The server refuses an empty location: the form's database text, nothing stored.
    EXPECT_EQ(Dialogs().Texts(), std::vector<QString>{u"error: Problemas com o Banco de Dados\n"
                                                      u"A localização '' não é um número."_qs});
    EXPECT_TRUE(StoredCell(cell).isEmpty());
}

// A form without a success message: a double click stores the cell once, and the second click is
// told why it was refused and where (the number, its text selected), so the clerk does not take the
// message for a failure of the first.
TEST_F(CellForm, ADoubleClickStoresOnceAndTheSecondClickSaysTheNumberExists) {
    const QString rg = InsertStaff();
    const QString loc = InsertLocation();
    const QString cell = Num(UniqueNumber());
    WhileShown(*form, [&] {
        TypeFields({cell, u"4"_qs, u"N"_qs, rg, loc});
        form->cbLocalizacaoCela->setFocus();
        // The two clicks of a double click, the second right after the first one's call.
        QTest::mouseClick(form->btnCadastrar, Qt::LeftButton);
        QTest::mousePress(form->btnCadastrar, Qt::LeftButton);
        QTest::mouseRelease(form->btnCadastrar, Qt::LeftButton);
        EXPECT_EQ(KeyboardFocusOnceActive(*form), form->edtnumCela);
        EXPECT_EQ(form->edtnumCela->selectedText(), cell);
    });
    EXPECT_EQ(Dialogs().Texts(),
              std::vector<QString>{u"error: Problemas com o Banco de Dados\nJá existe uma cela com "
                                   u"o número "_qs +
                                   cell + u"."_qs});
    EXPECT_EQ(StoredCell(cell), (QStringList{u"4"_qs, u"N"_qs, rg, loc}));
}

TEST_F(CellForm, ALocationTypedByHandThatIsNoNumberIsRefusedByTheServer) {
    const QString rg = InsertStaff();
    const QString cell = Num(UniqueNumber());
    WhileShown(*form, [&] {
        TypeFields({cell, u"4"_qs, u"N"_qs, rg, u"abc"_qs});
        QTest::mouseClick(form->btnCadastrar, Qt::LeftButton);
        EXPECT_EQ(form->cbLocalizacaoCela->Text(), u"abc"_qs);
    });
    ASSERT_EQ(Dialogs().shown.size(), 1u);
    EXPECT_EQ(Dialogs().shown[0].kind, ui::DialogRequest::Kind::Typed);
    EXPECT_EQ(Dialogs().shown[0].caption, u"Error"_qs);
    EXPECT_EQ(Dialogs().shown[0].text,
              u"Problemas com o Banco de Dados\nA localização 'abc' não é um número."_qs);
    EXPECT_TRUE(StoredCell(cell).isEmpty());
}

// Each combo box sends its text line as typed, however the button is pressed: never a listed
// item that begins with it or that differs from it in case only.
TEST_F(CellForm, EveryComboBoxSendsItsTextAsTypedHoweverTheButtonIsPressed) {
    const QString kSpecialMark = u"A marca de cela especial deve ser 'S' ou 'N'."_qs;
    // Listed in this order: an item and then the one it begins with ("RG40", "RG4").
    const QString rgLonger = InsertStaff(u"RG"_qs + Num(UniqueNumber()));
    const QString rg = InsertStaff(rgLonger.chopped(1));
    const int locLonger = UniqueNumber();
    InsertLocation(Num(locLonger));
    const QString loc = InsertLocation(Num(locLonger / 10));
    int other = UniqueNumber();
    while (other / 10 == locLonger / 10)
        other = UniqueNumber();
    InsertLocation(Num(other));
    const QString unlisted = Num(other / 10); // begins a listed location, is none itself

    struct Case {
        TComboBox* TfrmCadastroCelas::*box;
        int parameter; // of spCadCela
        QString typed;
        QString refusal; // the server's reason; empty: stored
    } cases[] = {
        {&TfrmCadastroCelas::cbCelaEspecial, 2, u"S"_qs, {}},
        {&TfrmCadastroCelas::cbCelaEspecial, 2, u"s"_qs, kSpecialMark}, // S or N only
        {&TfrmCadastroCelas::cbCelaEspecial, 2, u"X"_qs, kSpecialMark},
        {&TfrmCadastroCelas::cbRGResp, 3, rg, {}},
        {&TfrmCadastroCelas::cbRGResp, 3, rg.toLower(),
         u"Não existe funcionário com o RG '%1'."_qs.arg(rg.toLower())},
        {&TfrmCadastroCelas::cbLocalizacaoCela, 4, loc, {}},
        {&TfrmCadastroCelas::cbLocalizacaoCela, 4, unlisted,
         u"Não existe localização com o número %1."_qs.arg(unlisted)},
    };
    for (const Case& c : cases) {
        for (const Press how : EveryPress) {
            TComboBox* box = form->*c.box;
            SCOPED_TRACE(box->objectName().toStdString() + " \"" + c.typed.toStdString() + "\", " +
                         PressName(how));
            Dialogs().Clear();
            const QString cell = Num(UniqueNumber());
            WhileShown(*form, [&] {
                ASSERT_GE(form->cbRGResp->findText(rgLonger), 0);
                TypeFields({cell, u"2"_qs, u"N"_qs, rgLonger, Num(locLonger)});
                TypeInto(box, c.typed);
                PressButton(form->btnCadastrar, how);
                EXPECT_EQ(box->Text(), c.typed);
                // A refusal puts the focus on the list it is about.
                if (!c.refusal.isEmpty()) {
                    EXPECT_EQ(FocusedControl(*form), box->objectName());
                }
            });
            EXPECT_EQ(std::get<QString>(dmbd2->spCadCela->Param(c.parameter).GetValue()), c.typed);
            QStringList expected{u"2"_qs, u"N"_qs, rgLonger, Num(locLonger)};
            expected[c.parameter - 1] = c.typed;
            if (c.refusal.isEmpty()) {
                EXPECT_TRUE(Dialogs().Texts().empty()) << Dialogs().Texts().front().toStdString();
                EXPECT_EQ(StoredCell(cell), expected);
            } else {
                EXPECT_EQ(Dialogs().Texts(),
                          std::vector<QString>{u"error: Problemas com o Banco de Dados\n"_qs +
                                               c.refusal});
                EXPECT_TRUE(StoredCell(cell).isEmpty());
            }
        }
    }
}

TEST_F(CellForm, LimparEmptiesTheFieldsKeepsTheItemsAndExecutesNothing) {
    const QString cell = Num(UniqueNumber());
    WhileShown(*form, [&] {
        const QStringList staff = form->cbRGResp->Items();
        TypeFields({cell, u"7"_qs, u"S"_qs, u"X"_qs, u"9"_qs});
        QTest::mouseClick(form->btnLimpar, Qt::LeftButton);
        EXPECT_EQ(FieldTexts(*form), QStringList(5));
        EXPECT_EQ(form->cbCelaEspecial->Items(), (QStringList{u"S"_qs, u"N"_qs}));
        EXPECT_EQ(form->cbRGResp->Items(), staff);
    });
    EXPECT_TRUE(Dialogs().Texts().empty());
    EXPECT_TRUE(StoredCell(cell).isEmpty());
}

TEST_F(CellForm, EveryFieldStartsEmptyAndIsNamedByItsLabel) {
    TfrmCadastroCelas fresh;
    const std::pair<QWidget*, TLabel*> fields[] = {
        {fresh.edtnumCela, fresh.Label1},
        {fresh.edtCapacidadeCela, fresh.lbCapacidadeCela},
        {fresh.cbCelaEspecial, fresh.Label2},
        {fresh.cbRGResp, fresh.lbResponsavel},
        {fresh.cbLocalizacaoCela, fresh.lbLocalizacao},
    };
    for (const auto& [field, label] : fields)
        EXPECT_EQ(field->accessibleName(), label->text()) << field->objectName().toStdString();
    EXPECT_EQ(FieldTexts(fresh), QStringList(5));
    // "S" and "N" are items, not the starting text; the location list declares one empty item.
    EXPECT_EQ(fresh.cbCelaEspecial->Items(), (QStringList{u"S"_qs, u"N"_qs}));
    EXPECT_EQ(fresh.cbLocalizacaoCela->Items(), QStringList{QString()});
}

// A fresh instance: the focus when the form is first shown, then the Tab key round.
TEST_F(CellForm, FocusStartsInTheNumberAndTabReachesTheLowerListsAfterTheButtons) {
    TfrmCadastroCelas fresh;
    EXPECT_EQ(fresh.geometry().size(), QSize(373, 196));
    QStringList visited;
    WhileShown(fresh, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh));
        visited << FocusedControl(fresh);
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(fresh.focusWidget(), Qt::Key_Tab);
            visited << FocusedControl(fresh);
        }
    });
    EXPECT_EQ(visited, (QStringList{u"edtnumCela"_qs, u"edtCapacidadeCela"_qs, u"cbCelaEspecial"_qs,
                                    u"btnCadastrar"_qs, u"btnLimpar"_qs, u"btnSair"_qs,
                                    u"cbRGResp"_qs, u"cbLocalizacaoCela"_qs, u"edtnumCela"_qs}));
    // The lower lists belong to the form and lie over the panel that fills it.
    EXPECT_EQ(fresh.cbRGResp->parentWidget(), &fresh);
    EXPECT_EQ(fresh.cbLocalizacaoCela->parentWidget(), &fresh);
    for (TComboBox* box : {fresh.cbRGResp, fresh.cbLocalizacaoCela}) {
        QWidget* top = fresh.childAt(box->geometry().center());
        while (top && top->parentWidget() != &fresh)
            top = top->parentWidget();
        EXPECT_EQ(top, box) << box->objectName().toStdString();
    }
}

TEST_F(CellForm, EveryShowingListsEachRowOnceBehindTheDeclaredItems) {
    const QString rg = InsertStaff();
    const QString loc = InsertLocation();
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        WhileShown(*form, [&] {
            const QStringList staff = form->cbRGResp->Items();
            const QStringList locations = form->cbLocalizacaoCela->Items();
            EXPECT_EQ(Occurrences(staff, rg), 1);
            ASSERT_FALSE(locations.isEmpty());
            EXPECT_EQ(locations.front(), QString()); // the declared empty item first
            EXPECT_EQ(Occurrences(locations, QString()), 1);
            EXPECT_EQ(Occurrences(locations, loc), 1);
            EXPECT_EQ(form->cbCelaEspecial->Items(), (QStringList{u"S"_qs, u"N"_qs}));
        });
    }
    EXPECT_TRUE(Dialogs().Texts().empty());
}

TEST_F(CellForm, AFailingFillLeavesTheListsAsTheyWereAndGoesToTheDefaultErrorDisplay) {
    InsertLocation();
    TfrmCadastroCelas fresh;
    WhileShown(fresh, [] {});
    const QStringList staff = fresh.cbRGResp->Items();
    const QStringList locations = fresh.cbLocalizacaoCela->Items();
    ASSERT_GT(locations.size(), 1);
    fresh.cbRGResp->SetText(u"typed"_qs);
    InsertStaff();
    InsertLocation();
    Dialogs().Clear();

    ShowWithWrongPassword(fresh);
    EXPECT_EQ(fresh.cbRGResp->Items(), staff);
    EXPECT_EQ(fresh.cbLocalizacaoCela->Items(), locations);
    EXPECT_EQ(fresh.cbRGResp->Text(), u"typed"_qs);
    ExpectOneLoginFailureShown(); // the location fill was not tried
}

// The staff list is filled first; when a fill fails, the rest of FormShow is not done.
TEST_F(CellForm, TheStaffFillComesFirstAndAFailingFillEndsTheShowEvent) {
    struct Case {
        TQuery* broken;
        bool staffRefreshed;
    } cases[] = {{dmbd2->qinsereResp, false}, {dmbd2->qinsereLocaliz, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broken->objectName().toStdString());
        TfrmCadastroCelas fresh;
        WhileShown(fresh, [] {});
        const QStringList locations = fresh.cbLocalizacaoCela->Items();
        const QString rg = InsertStaff();
        InsertLocation();
        Dialogs().Clear();
        const QStringList sql = c.broken->SQL;
        c.broken->SQL = QStringList{u"select rg from no_such_table"_qs};
        WhileShown(fresh, [] {});
        c.broken->SQL = sql;
        EXPECT_EQ(Occurrences(fresh.cbRGResp->Items(), rg), c.staffRefreshed ? 1 : 0);
        EXPECT_EQ(fresh.cbLocalizacaoCela->Items(), locations);
        ASSERT_EQ(Dialogs().shown.size(), 1u);
        EXPECT_EQ(Dialogs().shown[0].kind, ui::DialogRequest::Kind::ApplicationError);
    }
}

// Both lists of a showing come over one connection: each lookup names the server process that
// answered it, and the two are the same; the next showing makes a connection of its own.
TEST_F(CellForm, BothListsOfAShowingComeOverOneConnection) {
    TQuery* queries[] = {dmbd2->qinsereResp, dmbd2->qinsereLocaliz};
    const QStringList staffSql = queries[0]->SQL, locationSql = queries[1]->SQL;
    for (TQuery* q : queries)
        q->SQL = QStringList{u"select pg_backend_pid()::text"_qs};
    QStringList answered; // per showing: the staff list's process, then the location list's
    for (int showing = 0; showing < 2; ++showing) {
        TfrmCadastroCelas fresh;
        WhileShown(fresh, [] {});
        answered << fresh.cbRGResp->Items().value(fresh.cbRGResp->Items().size() - 1)
                 << fresh.cbLocalizacaoCela->Items().value(fresh.cbLocalizacaoCela->Items().size() -
                                                           1);
    }
    queries[0]->SQL = staffSql;
    queries[1]->SQL = locationSql;
    ASSERT_EQ(answered.size(), 4);
    EXPECT_FALSE(answered[0].isEmpty());
    EXPECT_EQ(answered[0], answered[1]);
    EXPECT_EQ(answered[2], answered[3]);
    EXPECT_NE(answered[0], answered[2]);
    EXPECT_FALSE(dmbd2->dm->Connected());
    EXPECT_TRUE(Dialogs().Texts().empty());
}

} // namespace

namespace {

TEST_F(CellForm, TheMouseWheelChangesOnlyTheComboBoxThatHasTheFocus) {
    InsertLocation();
    InsertLocation();
    InsertStaff();
    InsertStaff();
    WhileShown(*form, [&] { ExpectWheelChangesOnlyTheFocusedComboBox(*form, form->edtnumCela); });
}

} // namespace
