// The inmate form against the real server: the psychological record and the inmate stored
// together or not at all, the conversions, the exit date left blank, the cell list, the date
// fields' refusal on leaving and "&Limpar".

#include "data/uDM.h"
#include "forms/uCadastrarDetento.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/DBTables.h"
#include "platform/ui/TextEntry.h"
#include "tests/common/AdminDb.h"
#include "tests/common/QtPrinters.h"
#include "tests/forms/support/FormTestSupport.h"
#include "tests/forms/support/WheelCheck.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// An identity number of this test alone that fits the field's 7 characters.
QString UniqueRG() {
    return u"D"_qs + QString::number(UniqueNumber(), 36);
}

// A cell of this test alone (a unique number unless given), with its own location and
// responsible staff member.
QString InsertCell(QString cell = {}) {
    const QString rg = u"F"_qs + QString::number(UniqueNumber(), 36);
    AdminExec(u"insert into ostravel.funcionario (rg, nome) values (?, ?)"_qs,
              {rg, u"Guarda "_qs + rg});
    const QString loc = Num(UniqueNumber());
    AdminExec(u"insert into ostravel.localizacao (numlocaliz, nome) values (?::int, ?)"_qs,
              {loc, u"Bloco "_qs + loc});
    if (cell.isEmpty())
        cell = Num(UniqueNumber());
    AdminExec(u"insert into ostravel.cela (numcela, capacidade, ehespecial, rgresponsavel, "
              "numlocaliz) values (?::int, 4, 'N', ?, ?::int)"_qs,
              {cell, rg, loc});
    return cell;
}

// The stored inmate's columns as text, in the order of the procedure's parameters, or an empty
// list.
QStringList StoredInmate(const QString& rg) {
    const auto rows = AdminQuery(
        u"select rg, nome, vulgo, sexo, dat_nasc::text, naturalidade, nome_pai, nome_mae, "
        "dat_entrada::text, dat_saida::text, responsavel, condenacao, peso::text, altura::text, "
        "cor, tatuagem, olhos, cabelos, ult_ocupacao, grau_periculosidade::text, "
        "sinal_caracteristico, deficiencias, numcela::text from ostravel.detento where rg = ?"_qs,
        {rg});
    return rows.empty() ? QStringList() : rows.front();
}

// The psychological records whose medical observations are this test's marker, each as
// (schooling, marital status, observations, relationships, the identity number of the inmate
// linked to it).
std::vector<QStringList> StoredRecords(const QString& marker) {
    return AdminQuery(u"select f.escolaridade, f.estado_civil, f.obs_medicas, f.relacionamentos, "
                      "d.rg from ostravel.ficha_psico f "
                      "left join ostravel.detento d on d.idficha = f.idficha "
                      "where f.obs_medicas = ? order by f.idficha"_qs,
                      {marker});
}

// What a user types for a complete, valid registration. Dates are typed digit by digit: the
// mask supplies the separators.
struct Entry {
    QString rg, cell, marker;
    QString nasc = u"17051980"_qs, entrada = u"02012024"_qs, saida = u"31122030"_qs;
    QString peso = u"72,5"_qs, altura = u"1,78"_qs, grau = u"3"_qs;
};

// How a field of the table below gets its text: typed over what it holds, chosen from its list,
// or typed unless the text is empty (a date left as it is).
enum class Fill { Type, Choose, TypeUnlessEmpty };

// Every field of a complete registration with its text, in the order a clerk fills them.
void FillValid(TfrmCadastrarDetento& f, const Entry& e) {
    const struct {
        QWidget* field;
        QString text;
        Fill how = Fill::Type;
    } fields[] = {
        {f.edtRGDetento, e.rg},
        {f.edtnomeDetento, u"José Conceição"_qs},
        {f.cbSexo, u"M"_qs, Fill::Choose},
        {f.edtNaturalid, u"São Paulo"_qs},
        {f.edtTatuagem, u"Âncora"_qs},
        {f.cbCorPele, u"Indígena"_qs, Fill::Choose},
        {f.edtAltura, e.altura},
        {f.edtPeso, e.peso},
        {f.mskDatNasc, e.nasc, Fill::TypeUnlessEmpty},
        {f.edtnomePai, u"João da Silva"_qs},
        {f.edtCondenacao, u"Art. 155"_qs},
        {f.edtNumRefFichaPsico, u"REF-77"_qs},
        {f.cbEscolaridade, u"Ensino Médio"_qs, Fill::Choose},
        {f.cbEstCivil, u"Casado"_qs, Fill::Choose},
        {f.edtRelacs, u"Esposa e filhos"_qs},
        {f.edtObs, e.marker},
        {f.edtVulgo, u"Zé"_qs},
        {f.edtCorOlhos, u"Verdes"_qs, Fill::Choose},
        {f.cbCabelo1, u"Castanho"_qs, Fill::Choose},
        {f.cbCabelo2, u"Ondulado"_qs, Fill::Choose},
        {f.edtNomeMae, u"Maria Aparecida"_qs},
        {f.mskDatEnt, e.entrada, Fill::TypeUnlessEmpty},
        {f.mskDatSaida, e.saida, Fill::TypeUnlessEmpty},
        {f.edtResponsavel, u"Dr. Antônio"_qs},
        {f.edtultOcup, u"Pedreiro"_qs},
        {f.cbGrauperic, e.grau},
        {f.edtSinalCarac, u"Cicatriz no queixo"_qs},
        {f.edtdeficiencias, QString()},
        {f.cbCela, e.cell},
    };
    for (const auto& [field, text, how] : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        if (how == Fill::Choose) {
            auto* box = qobject_cast<TComboBox*>(field);
            ASSERT_NE(box, nullptr) << "no list to choose from";
            Choose(box, text);
        } else if (how == Fill::Type || !text.isEmpty()) {
            TypeInto(field, text);
        }
    }
}

// The inmate form exists before the data module; each test fills a fresh form of its own.
class InmateForm : public FormTest<TfrmCadastrarDetento, frmCadastrarDetento, Creation::FormFirst> {
protected:
    // A fresh form for each test: what an earlier test typed does not leak in.
    Entry NewEntry() {
        Entry e;
        e.rg = UniqueRG();
        e.cell = InsertCell();
        e.marker = u"obs "_qs + Num(UniqueNumber());
        return e;
    }
};

TEST_F(InmateForm, AValidFormStoresTheRecordAndTheInmateTogetherAndASecondClickStoresNothing) {
    const Entry e = NewEntry();
    TfrmCadastrarDetento fresh;
    WhileShown(fresh, [&] {
        FillValid(fresh, e);
        QTest::mouseClick(fresh.btnCadastrar, Qt::LeftButton);
        EXPECT_EQ(Dialogs().Texts(),
                  std::vector<QString>{u"message: Detento Cadastrado com sucesso!"_qs});
        // Nothing is cleared after a click.
        EXPECT_EQ(fresh.edtRGDetento->Text(), e.rg);
        EXPECT_EQ(fresh.mskDatNasc->Text(), u"17/05/1980"_qs);
        EXPECT_EQ(fresh.cbCela->Text(), e.cell);

        Dialogs().Clear();
        QTest::mouseClick(fresh.btnCadastrar, Qt::LeftButton);
        EXPECT_EQ(Dialogs().Texts(),
                  std::vector<QString>{u"error: Problemas com o Banco de Dados\n"
                                       u"Já existe um detento com o RG '%1'."_qs.arg(e.rg)});
        EXPECT_EQ(FocusedControl(fresh), u"edtRGDetento"_qs);
    });

    EXPECT_EQ(StoredInmate(e.rg), (QStringList{e.rg,
                                               u"José Conceição"_qs,
                                               u"Zé"_qs,
                                               u"M"_qs,
                                               u"1980-05-17 00:00:00"_qs,
                                               u"São Paulo"_qs,
                                               u"João da Silva"_qs,
                                               u"Maria Aparecida"_qs,
                                               u"2024-01-02 00:00:00"_qs,
                                               u"2030-12-31 00:00:00"_qs,
                                               u"Dr. Antônio"_qs,
                                               u"Art. 155"_qs,
                                               u"72.5"_qs,
                                               u"1.78"_qs,
                                               u"Indígena"_qs,
                                               u"Âncora"_qs,
                                               u"Verdes"_qs,
                                               u"Castanho Ondulado"_qs,
                                               u"Pedreiro"_qs,
                                               u"3"_qs,
                                               u"Cicatriz no queixo"_qs,
                                               u""_qs,
                                               e.cell}));
    // One record, the inmate's, although the second click sent it again.
    EXPECT_EQ(StoredRecords(e.marker),
              (std::vector<QStringList>{
                  {u"Ensino Médio"_qs, u"Casado"_qs, e.marker, u"Esposa e filhos"_qs, e.rg}}));
    // The kinds the parameters went as: the name as text although declared as memo.
    TStoredProc& sp = *dmbd2->spCadDetento;
    EXPECT_EQ(sp.Param(1).DataType(), ftString);
    EXPECT_EQ(sp.Param(12).DataType(), ftFloat);
    EXPECT_EQ(sp.Param(19).DataType(), ftInteger);
}

TEST_F(InmateForm, AnyFailureStoresNothingAndShowsItsMessage) {
    const QString duplicateRG = UniqueRG();
    {
        Entry first = NewEntry();
        first.rg = duplicateRG;
        TfrmCadastrarDetento fresh;
        WhileShown(fresh, [&] {
            FillValid(fresh, first);
            QTest::mouseClick(fresh.btnCadastrar, Qt::LeftButton);
        });
        ASSERT_EQ(Dialogs().Texts(),
                  std::vector<QString>{u"message: Detento Cadastrado com sucesso!"_qs});
    }
    const QString unknownCell = Num(UniqueNumber());

    struct Case {
        const char* what;
        std::function<void(Entry&)> change;
        std::function<void(TfrmCadastrarDetento&)> beforeClick;
        QString shown;
        QString focused;            // the field whose text failed, for conversions
        Press press = Press::Mouse; // from the field that beforeClick typed in
    };
    std::vector<Case> cases = {
        {"blank birth date",
         [](Entry& e) { e.nasc.clear(); },
         {},
         u"application error: '  /  /    ' is not a valid date and time."_qs,
         u"mskDatNasc"_qs},
        {"blank entry date",
         [](Entry& e) { e.entrada.clear(); },
         {},
         u"application error: '  /  /    ' is not a valid date and time."_qs,
         u"mskDatEnt"_qs},
        {"partly filled exit date", [](Entry& e) { e.saida.clear(); },
         [](TfrmCadastrarDetento& f) { f.mskDatSaida->SetText(u"  /12/2030"_qs); },
         u"application error: '  /12/2030' is not a valid date and time."_qs, u"mskDatSaida"_qs},
        {"weight with a decimal point",
         [](Entry& e) { e.peso = u"72.5"_qs; },
         {},
         u"application error: '72.5' is not a valid floating point value."_qs,
         u"edtPeso"_qs},
        {"empty height",
         [](Entry& e) { e.altura.clear(); },
         {},
         u"application error: '' is not a valid floating point value."_qs,
         u"edtAltura"_qs},
        {"danger grade not an integer",
         [](Entry& e) { e.grau = u"alto"_qs; },
         {},
         u"application error: 'alto' is not a valid integer value."_qs,
         u"cbGrauperic"_qs},
        {"cell not an integer",
         [](Entry& e) { e.cell = u"12a"_qs; },
         {},
         u"application error: '12a' is not a valid integer value."_qs,
         u"cbCela"_qs},
        {"unknown cell",
         [&](Entry& e) { e.cell = unknownCell; },
         {},
         u"error: Problemas com o Banco de Dados\nNão existe cela com o número %1."_qs.arg(
             unknownCell),
         u"cbCela"_qs},
        {"duplicate identity number",
         [&](Entry& e) { e.rg = duplicateRG; },
         {},
         u"error: Problemas com o Banco de Dados\nJá existe um detento com o RG '%1'."_qs.arg(
             duplicateRG),
         u"edtRGDetento"_qs},
        // The hair's two texts go as one parameter: its refusal names the box with the long one.
        {"hair characteristic too long",
         {},
         [](TfrmCadastrarDetento& f) { TypeInto(f.cbCabelo2, QString(99, u'c')); },
         u"error: Problemas com o Banco de Dados\nO campo de cabelos deve ter no máximo 101 "
         "caracteres."_qs,
         u"cbCabelo2"_qs},
        {"hair colour too long",
         {},
         [](TfrmCadastrarDetento& f) { TypeInto(f.cbCabelo1, QString(99, u'c')); },
         u"error: Problemas com o Banco de Dados\nO campo de cabelos deve ter no máximo 101 "
         "caracteres."_qs,
         u"cbCabelo1"_qs},
        {"login refused", [](Entry&) {},
         [](TfrmCadastrarDetento&) { qputenv("OSTRAVEL_DB_PASSWORD", "wrongpw"); },
         u"error: Problemas com o Banco de Dados\nO servidor recusou o login desta estação."_qs,
         QString()},
    };
    // A date typed in part, the focus still in it: Alt+C clicks without leaving the field.
    const struct {
        const char* what;
        QString field, typed, read;
    } partDates[] = {
        {"birth year of three digits", u"mskDatNasc"_qs, u"1010198"_qs, u"10/10/198 "_qs},
        {"birth year of two digits", u"mskDatNasc"_qs, u"101019"_qs, u"10/10/19  "_qs},
        {"birth day of one digit", u"mskDatNasc"_qs, u"1/101990"_qs, u"1 /10/1990"_qs},
        {"exit year of two digits", u"mskDatSaida"_qs, u"311220"_qs, u"31/12/20  "_qs},
    };
    for (const auto& p : partDates)
        cases.push_back(
            {p.what,
             {},
             [&p](TfrmCadastrarDetento& f) { TypeInto(f.findChild<TMaskEdit*>(p.field), p.typed); },
             u"application error: '"_qs + p.read + u"' is not a valid date and time."_qs,
             p.field,
             Press::AltKey});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Entry e = NewEntry();
        if (c.change)
            c.change(e);
        Dialogs().Clear();
        TfrmCadastrarDetento fresh;
        WhileShown(fresh, [&] {
            FillValid(fresh, e);
            if (c.beforeClick)
                c.beforeClick(fresh);
            PressButton(fresh.btnCadastrar, c.press);
            qunsetenv("OSTRAVEL_DB_PASSWORD");
            if (!c.focused.isEmpty()) {
                EXPECT_EQ(FocusedControl(fresh), c.focused);
            }
        });
        EXPECT_EQ(Dialogs().Texts(), std::vector<QString>{c.shown});
        EXPECT_TRUE(StoredRecords(e.marker).empty());
        if (e.rg != duplicateRG) {
            EXPECT_TRUE(StoredInmate(e.rg).isEmpty());
        }
    }
    EXPECT_EQ(StoredInmate(duplicateRG).value(0), duplicateRG);
}

// Each kind of combo box sends its text line as typed, however the button is pressed: never a
// listed item that begins with it or that differs from it in case only.
TEST_F(InmateForm, EveryComboBoxSendsItsTextAsTypedHoweverTheButtonIsPressed) {
    // Listed in this order: a cell and then the one it begins with ("40", "4").
    const int longer = UniqueNumber();
    InsertCell(Num(longer));
    const QString cell = InsertCell(Num(longer / 10));
    constexpr int schooling = -1; // read from the psychological record
    struct Case {
        TComboBox* TfrmCadastrarDetento::*box;
        QString typed;
        int column; // of StoredInmate, or schooling
        QString stored;
    } cases[] = {
        {&TfrmCadastrarDetento::cbSexo, u"m"_qs, 3, u"m"_qs},
        {&TfrmCadastrarDetento::cbCorPele, u"Mul"_qs, 14, u"Mul"_qs},
        {&TfrmCadastrarDetento::cbCabelo2, u"Liso"_qs, 17, u"Castanho Liso"_qs},
        {&TfrmCadastrarDetento::cbEscolaridade, u"ensino"_qs, schooling, u"ensino"_qs},
        // (A grade outside the list's 1 to 4 is refused by the server: one with a sign.)
        {&TfrmCadastrarDetento::cbGrauperic, u"+3"_qs, 19, u"3"_qs},
        {&TfrmCadastrarDetento::cbCela, cell, 22, cell},
    };
    for (const Case& c : cases) {
        for (const Press how : EveryPress) {
            Entry e = NewEntry();
            TfrmCadastrarDetento fresh;
            TComboBox* box = fresh.*c.box;
            SCOPED_TRACE(box->objectName().toStdString() + " \"" + c.typed.toStdString() + "\", " +
                         PressName(how));
            Dialogs().Clear();
            WhileShown(fresh, [&] {
                FillValid(fresh, e);
                TypeInto(box, c.typed);
                PressButton(fresh.btnCadastrar, how);
                EXPECT_EQ(box->Text(), c.typed);
            });
            EXPECT_EQ(Dialogs().Texts(),
                      std::vector<QString>{u"message: Detento Cadastrado com sucesso!"_qs});
            const std::vector<QStringList> records = StoredRecords(e.marker);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(c.column == schooling ? records[0][0] : StoredInmate(e.rg).value(c.column),
                      c.stored);
        }
    }
}

// A changed, incomplete exit date holds the focus and the birth date is blank: Alt+C shows the
// birth date's message alone, and the focus goes there.
TEST_F(InmateForm, OneMistakeShowsOneBoxWithTheFocusInTheFieldThatFailed) {
    Entry e = NewEntry();
    e.nasc.clear();
    TfrmCadastrarDetento fresh;
    WhileShown(fresh, [&] {
        FillValid(fresh, e);
        TypeInto(fresh.mskDatSaida, u"3112"_qs);
        PressButton(fresh.btnCadastrar, Press::AltKey);
        EXPECT_EQ(FocusedControl(fresh), u"mskDatNasc"_qs);
        EXPECT_EQ(fresh.mskDatSaida->text(), u"31/12/____"_qs);
    });
    EXPECT_EQ(
        Dialogs().Texts(),
        std::vector<QString>{u"application error: '  /  /    ' is not a valid date and time."_qs});
    EXPECT_EQ(Dialogs().beeps, 0);
    EXPECT_TRUE(StoredRecords(e.marker).empty());
    EXPECT_TRUE(StoredInmate(e.rg).isEmpty());
}

// A blank exit date is "not released": untouched, or typed and emptied again by the keyboard
// (which the field lets go, as it was at the first showing), it stores no release date. The
// birth date emptied again still refuses to be left.
TEST_F(InmateForm, AnExitDateUntouchedOrEmptiedAgainStoresTheInmateWithoutReleaseDate) {
    for (const bool emptiedAgain : {false, true}) {
        SCOPED_TRACE(emptiedAgain ? "emptied again" : "untouched");
        Entry e = NewEntry();
        e.saida = emptiedAgain ? u"01012025"_qs : QString();
        TfrmCadastrarDetento fresh;
        // What an earlier click left in the parameter must not be sent.
        dmbd2->spCadDetento->Param(9).SetAsDateTime(TDateTime{40000.0});
        Dialogs().Clear();
        WhileShown(fresh, [&] {
            FillValid(fresh, e);
            if (emptiedAgain) {
                const auto empty = [&](TMaskEdit* date) {
                    date->setFocus(Qt::MouseFocusReason);
                    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClick(date, Qt::Key_Backspace);
                    QTest::keyClick(date, Qt::Key_Tab);
                };
                empty(fresh.mskDatNasc);
                EXPECT_EQ(FocusedControl(fresh), u"mskDatNasc"_qs);
                EXPECT_EQ(Dialogs().Texts(),
                          std::vector<QString>{u"application error: Invalid input value.  Use "
                                               "escape key to abandon changes."_qs});
                QTest::keyClick(fresh.mskDatNasc, Qt::Key_Escape);
                EXPECT_EQ(fresh.mskDatNasc->text(), u"17/05/1980"_qs);
                Dialogs().Clear();
                empty(fresh.mskDatSaida);
                EXPECT_EQ(FocusedControl(fresh), u"edtResponsavel"_qs);
                EXPECT_EQ(fresh.mskDatSaida->Text(), u"  /  /    "_qs);
                EXPECT_EQ(Dialogs().beeps, 0);
            }
            QTest::mouseClick(fresh.btnCadastrar, Qt::LeftButton);
        });
        EXPECT_EQ(Dialogs().Texts(),
                  std::vector<QString>{u"message: Detento Cadastrado com sucesso!"_qs});
        const QStringList stored = StoredInmate(e.rg);
        ASSERT_EQ(stored.size(), 23);
        EXPECT_EQ(stored[8], u"2024-01-02 00:00:00"_qs);
        EXPECT_TRUE(stored[9].isNull()) << stored[9].toStdString();
        EXPECT_EQ(StoredRecords(e.marker).size(), 1u);
    }
}

TEST_F(InmateForm, EveryShowingListsEachCellOnceBehindTheDeclaredItems) {
    const QString cell = InsertCell();
    TfrmCadastrarDetento fresh;
    const QStringList declared{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs};
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        WhileShown(fresh, [&] {
            const QStringList items = fresh.cbCela->Items();
            EXPECT_EQ(items.mid(0, 4), declared);
            EXPECT_EQ(Occurrences(items, cell), 1);
            const QStringList rows = items.mid(4);
            EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), rows.size());
            // The combo box never shows its first item by itself.
            EXPECT_EQ(fresh.cbCela->Text(), QString());
        });
    }
    EXPECT_TRUE(Dialogs().Texts().empty());
}

TEST_F(InmateForm, AFailingFillLeavesTheCellListAsItWasAndTheFormOpensAllTheSame) {
    TfrmCadastrarDetento fresh;
    WhileShown(fresh, [] {});
    const QStringList before = fresh.cbCela->Items();
    ASSERT_GT(before.size(), 4);
    fresh.cbCela->SetText(u"typed"_qs);
    InsertCell();
    Dialogs().Clear();

    qputenv("OSTRAVEL_DB_PASSWORD", "wrongpw");
    bool shown = false;
    WhileShown(fresh, [&] { shown = fresh.isVisible(); });
    qunsetenv("OSTRAVEL_DB_PASSWORD");

    EXPECT_TRUE(shown);
    EXPECT_EQ(fresh.cbCela->Items(), before);
    EXPECT_EQ(fresh.cbCela->Text(), u"typed"_qs);
    ASSERT_EQ(Dialogs().shown.size(), 1u);
    EXPECT_EQ(Dialogs().shown[0].kind, ui::DialogRequest::Kind::ApplicationError);
    EXPECT_TRUE(Dialogs().shown[0].text.contains(u"password authentication failed"_qs))
        << Dialogs().shown[0].text.toStdString();
}

TEST_F(InmateForm, AChangedDateWithAnEmptyYearDigitCannotBeLeftAndLimparResetsTheForm) {
    TfrmCadastrarDetento fresh;
    const Entry e = NewEntry();
    WhileShown(fresh, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh));
        // The untouched form: declared texts, no first item selected, blank dates.
        EXPECT_EQ(fresh.cbEscolaridade->Text(), u"-Selecione-"_qs);
        EXPECT_EQ(fresh.cbEstCivil->Text(), u"-Selecione-"_qs);
        EXPECT_EQ(fresh.cbSexo->Text(), QString());
        EXPECT_EQ(fresh.cbCorPele->Text(), QString());
        EXPECT_EQ(fresh.mskDatSaida->Text(), u"  /  /    "_qs);

        TypeInto(fresh.mskDatEnt, u"0201202"_qs);
        QTest::keyClick(fresh.mskDatEnt, Qt::Key_Tab);
        EXPECT_EQ(Dialogs().beeps, 1);
        EXPECT_EQ(Dialogs().Texts(),
                  std::vector<QString>{u"application error: Invalid input value.  Use escape key "
                                       "to abandon changes."_qs});
        EXPECT_EQ(FocusedControl(fresh), u"mskDatEnt"_qs);
        EXPECT_EQ(fresh.mskDatEnt->cursorPosition(), 9); // the first empty year digit
        QTest::keyClicks(fresh.mskDatEnt, u"4"_qs);

        FillValid(fresh, e);
        QTest::keyClicks(fresh.cbCela->lineEdit(), u"9"_qs);
        const QStringList cells = fresh.cbCela->Items();
        Dialogs().Clear();
        QTest::mouseClick(fresh.Button2, Qt::LeftButton);

        EXPECT_EQ(fresh.edtRGDetento->Text(), QString());
        EXPECT_EQ(fresh.edtNumRefFichaPsico->Text(), QString());
        EXPECT_EQ(fresh.edtPeso->Text(), QString());
        EXPECT_EQ(fresh.cbEscolaridade->Text(), u"-Selecione-"_qs);
        EXPECT_EQ(fresh.cbCabelo1->Text(), QString());
        EXPECT_EQ(fresh.cbCela->Text(), QString());
        EXPECT_EQ(fresh.cbCela->Items(), cells);
        EXPECT_EQ(fresh.cbCorPele->count(), 8);
        for (TMaskEdit* date : {fresh.mskDatNasc, fresh.mskDatEnt, fresh.mskDatSaida}) {
            EXPECT_EQ(date->Text(), u"  /  /    "_qs);
            // Reset, not changed: leaving it is not refused.
            date->setFocus();
            QTest::keyClick(date, Qt::Key_Tab);
        }
    });
    EXPECT_TRUE(Dialogs().Texts().empty());
    EXPECT_EQ(Dialogs().beeps, 0);
    EXPECT_TRUE(StoredRecords(e.marker).empty());
}

// The keyboard round: the buttons come after the observations and before the alias.
TEST_F(InmateForm, TabGoesFromTheObservationsThroughTheButtonsToTheAlias) {
    TfrmCadastrarDetento fresh;
    QStringList visited;
    WhileShown(fresh, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh));
        fresh.edtObs->setFocus();
        for (int i = 0; i < 5; ++i) {
            visited << FocusedControl(fresh);
            QTest::keyClick(fresh.focusWidget(), Qt::Key_Tab);
        }
        // The identity number and the tattoo take no more than 7 characters.
        TypeInto(fresh.edtRGDetento, u"123456789"_qs);
        TypeInto(fresh.edtTatuagem, u"Dragões nas costas"_qs);
        EXPECT_EQ(fresh.edtRGDetento->Text(), u"1234567"_qs);
        EXPECT_EQ(fresh.edtTatuagem->Text(), u"Dragões"_qs);
    });
    EXPECT_EQ(visited, (QStringList{u"edtObs"_qs, u"btnCadastrar"_qs, u"Button2"_qs, u"Button3"_qs,
                                    u"edtVulgo"_qs}));
    EXPECT_EQ(fresh.Panel1->geometry(), QRect(0, 0, 1004, 622));
    EXPECT_FALSE(fresh.Panel1->AlignClient());
    EXPECT_FALSE(fresh.Panel1->Lowered());
}

} // namespace

namespace {

// The columns a paste goes to: the inmate's identity number, names and tattoo, the record's
// observations, read back by the identity number the form shows.
QStringList StoredTexts(const QString& rg) {
    const auto rows =
        AdminQuery(u"select d.rg, d.nome, d.nome_pai, d.nome_mae, d.tatuagem, f.obs_medicas "
                   "from ostravel.detento d join ostravel.ficha_psico f on f.idficha = d.idficha "
                   "where d.rg = ?"_qs,
                   {rg});
    return rows.empty() ? QStringList() : rows.front();
}

} // namespace

// Pastes into every length-limited field, as a clerk brings them from a spreadsheet cell or a
// document: what the field shows, the note beside it, and what the registration stores.
TEST_F(InmateForm, APasteGoesInWholeOrNotAtAllAndWhatTheFieldShowsIsStored) {
    struct Field {
        TEdit* TfrmCadastrarDetento::*edit;
        int limit;
        int column; // of StoredTexts
    } fields[] = {
        {&TfrmCadastrarDetento::edtRGDetento, 7, 0}, {&TfrmCadastrarDetento::edtnomeDetento, 50, 1},
        {&TfrmCadastrarDetento::edtnomePai, 50, 2},  {&TfrmCadastrarDetento::edtNomeMae, 50, 3},
        {&TfrmCadastrarDetento::edtTatuagem, 7, 4},  {&TfrmCadastrarDetento::edtObs, 100, 5},
    };
    enum Outcome { Taken, TooLong, SeveralLines };
    struct Paste {
        const char* what;
        int length;     // of its text, in characters, relative to the limit
        QString ending; // appended
        QString shown;  // what the field shows of the text, when taken (null: the text)
        Outcome outcome;
    } pastes[] = {
        {"as long as the limit", 0, {}, {}, Taken},
        {"one character too long", 1, {}, {}, TooLong},
        {"ending in a line break", 0, u"\r\n"_qs, {}, Taken},
        {"holding two lines", -3, u"\nsegunda"_qs, {}, SeveralLines},
        {"an emoji at the limit", -1, u"😀"_qs, {}, Taken},
    };
    for (const Field& f : fields) {
        for (const Paste& p : pastes) {
            Entry e = NewEntry();
            TfrmCadastrarDetento fresh;
            TEdit* edit = fresh.*f.edit;
            SCOPED_TRACE(edit->objectName().toStdString() + ", " + p.what);
            // A text unique to this case (the identity number is the key), of the length asked.
            // Its last characters are the distinct ones, it never ends in a blank (an identity
            // number may not).
            const int length = f.limit + p.length;
            const QString unique =
                u"Q"_qs + QString::number(UniqueNumber(), 36).rightJustified(6, u'0').right(6);
            const QString body = (u"Maria Aparecida da Silva Conceição "_qs.repeated(4).left(
                                      std::max(0, length - int(unique.size()))) +
                                  unique)
                                     .right(length);
            const QString pasted = body + p.ending;
            QString before, shown, note;
            Dialogs().Clear();
            WhileShown(fresh, [&] {
                FillValid(fresh, e);
                before = edit->Text();
                edit->setFocus();
                edit->selectAll();
                QApplication::clipboard()->setText(pasted);
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                shown = edit->Text();
                note = ui::FieldNote(edit) ? ui::FieldNote(edit)->text() : QString();
                PressButton(fresh.btnCadastrar, Press::AltKey);
            });
            switch (p.outcome) {
            case Taken:
                EXPECT_EQ(shown, body + (p.ending == u"😀"_qs ? p.ending : QString()));
                EXPECT_EQ(note, QString());
                EXPECT_EQ(Dialogs().beeps, 0);
                break;
            case TooLong:
                EXPECT_EQ(shown, before);
                EXPECT_EQ(note, u"Texto não inserido: ele tem %1 caracteres e cabem %2 neste "
                                u"campo."_qs.arg(f.limit + 1)
                                    .arg(f.limit));
                EXPECT_EQ(Dialogs().beeps, 1);
                break;
            case SeveralLines:
                EXPECT_EQ(shown, before);
                EXPECT_EQ(note, u"Texto não inserido: ele tem mais de uma linha."_qs);
                EXPECT_EQ(Dialogs().beeps, 1);
                break;
            }
            // An emoji is no identifier's: the identity number that ends in one is taken by the
            // field as pasted, and refused when registered.
            if (f.column == 0 && p.ending == u"😀"_qs) {
                EXPECT_EQ(Dialogs().Texts(),
                          std::vector<QString>{
                              u"error: Problemas com o Banco de Dados\nO RG do detento não pode "
                              u"conter o caractere U+1F600 (só letras latinas, algarismos, "
                              u"espaço, '.', '-' e '_')."_qs});
                EXPECT_EQ(StoredTexts(shown), QStringList());
                continue;
            }
            EXPECT_EQ(Dialogs().Texts(),
                      std::vector<QString>{u"message: Detento Cadastrado com sucesso!"_qs});
            const QString rg = f.column == 0 ? shown : e.rg;
            EXPECT_EQ(StoredTexts(rg).value(f.column), shown);
        }
    }
}

TEST_F(InmateForm, TheMouseWheelChangesOnlyTheComboBoxThatHasTheFocus) {
    TfrmCadastrarDetento fresh;
    InsertCell();
    InsertCell();
    WhileShown(fresh, [&] { ExpectWheelChangesOnlyTheFocusedComboBox(fresh, fresh.edtRGDetento); });
}

// Each date field tells the order it is read in, by its tool tip and to assistive technologies:
// the order of the formats in force when the form is built (a workstation with American formats
// reads "01021990" as January 2nd, and says so).
TEST_F(InmateForm, EveryDateFieldShowsTheOrderItIsReadIn) {
    struct Case {
        TFormatSettings formats;
        QString shown;
    } cases[] = {
        {TFormatSettings::Brazilian(), u"Data no formato dd/mm/aaaa"_qs},
        {TFormatSettings::FromLocale(QLocale(u"en_US"_qs)), u"Data no formato mm/dd/aaaa"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        core::SetFormatSettings(c.formats);
        TfrmCadastrarDetento fresh;
        for (TMaskEdit* date : {fresh.mskDatNasc, fresh.mskDatEnt, fresh.mskDatSaida}) {
            EXPECT_EQ(date->toolTip(), c.shown) << date->objectName().toStdString();
            EXPECT_EQ(date->accessibleDescription(), c.shown);
        }
    }
    core::SetFormatSettings(TFormatSettings::Brazilian());
}
