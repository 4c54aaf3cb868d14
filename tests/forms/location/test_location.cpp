// The location form against the real server: registration through SPCADLOCALIZACAO, the
// conversion of the number, the database's refusals, closing and reopening, "&Limpar".

#include "data/uDM.h"
#include "forms/uCadastroLocalizacao.h"
#include "platform/db/DBTables.h"
#include "tests/common/AdminDb.h"
#include "tests/common/QtPrinters.h"
#include "tests/forms/support/FormTestSupport.h"
#include "tests/forms/support/KeyboardHelpers.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The stored names of a location number (one per row; the server may refuse duplicates).
QStringList StoredNames(const QString& number) {
    QStringList names;
    for (const QStringList& row : AdminQuery(
             u"select nome from ostravel.localizacao where numlocaliz = ?::int"_qs, {number}))
        names << row.value(0);
    return names;
}

// Finds rows by name instead of number, for the cases whose typed number is no integer: PostgreSQL
// would refuse '' or '57a' in the ?::int cast of StoredNames.
int RowsNamed(const QString& name) {
    return AdminScalar(u"select count(*) from ostravel.localizacao where nome = ?"_qs, {name})
        .toInt();
}

// Start-up order: the data module before the location form.
class LocationForm
    : public FormTest<TfrmCadastrolocalizacao, frmCadastrolocalizacao, Creation::ModuleFirst> {
protected:
    // Types both fields and clicks within one showing. TypeLetters selects the old text first, so
    // a second call on the same form replaces what the first left. The comparisons after the click
    // hold for success and refusal alike: registering neither clears nor trims the fields.
    void Register(const QString& number, const QString& name) {
        WhileShown(*form, [&] {
            TypeLetters(form->edtNumeroLocalizacao, number);
            TypeLetters(form->edtNomeLocalizacao, name);
            QTest::mouseClick(form->btnCadastrarLocalizacao, Qt::LeftButton);
            EXPECT_EQ(form->edtNumeroLocalizacao->Text(), number);
            EXPECT_EQ(form->edtNomeLocalizacao->Text(), name);
            if (afterClick)
                afterClick();
        });
    }
    // Empty unless a test sets it. A lambda put here that captures locals by reference must be
    // removed before those locals go out of scope, because every later Register would call it.
    std::function<void()> afterClick; // checks made while the form is still shown
};

TEST_F(LocationForm, AValidNumberAndNameAreStoredAsTypedAndTheFieldsKeepTheirText) {
    const QString number = Num(UniqueNumber());
    const QString name = u"  Ala Norte ção "_qs; // blanks kept at both ends
    Register(number, name);
    EXPECT_EQ(Dialogs().Texts(),
              std::vector<QString>{u"message: Localização Cadastrado com sucesso!"_qs});
    // Comparing whole lists checks two things at once: exactly one row has this number, and its
    // name kept the outer blanks and the two non-ASCII letters.
    EXPECT_EQ(StoredNames(number), QStringList{name});
    const TParam& p0 = dmbd2->spCadLocaliz->Param(0);
    // The number must be bound as an int, not as text. ASSERT stops the test here on another type,
    // since std::get would throw std::bad_variant_access on the next line.
    ASSERT_TRUE(std::holds_alternative<int>(p0.GetValue()));
    EXPECT_EQ(std::get<int>(p0.GetValue()), number.toInt());
    ASSERT_TRUE(std::holds_alternative<QString>(dmbd2->spCadLocaliz->Param(1).GetValue()));
}

TEST_F(LocationForm, TheNumberIsConvertedByThePlatformsIntegerRules) {
    const int n = UniqueNumber();
    // With n = 57 the typed texts are '', '57 ', '57a' and '  57'. Blanks before the digits are
    // accepted, a blank after them is not, and the message quotes the text as typed. Only the last
    // case stores a row, so all four can share n.
    struct Case {
        QString typed;
        QString failure; // the default error display's text, empty when the text converts
    } cases[] = {
        {u""_qs, u"'' is not a valid integer value."_qs},
        {Num(n) + u" "_qs, u"'"_qs + Num(n) + u" ' is not a valid integer value."_qs},
        {Num(n) + u"a"_qs, u"'"_qs + Num(n) + u"a' is not a valid integer value."_qs},
        {u"  "_qs + Num(n), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Dialogs().Clear();
        TStoredProc& sp = *dmbd2->spCadLocaliz;
        // Marks that a registration would overwrite. After a refused text both must still be
        // there, the name's too although the name was valid: the number is converted before either
        // parameter is assigned.
        sp.Param(0).SetAsInteger(-1); // what an earlier click left
        sp.Param(1).SetAsString(u"earlier"_qs);
        const QString name = u"Conversão "_qs + Num(UniqueNumber());
        QString focused;
        WhileShown(*form, [&] {
            TypeLetters(form->edtNumeroLocalizacao, c.typed);
            TypeLetters(form->edtNomeLocalizacao, name);
            QTest::mouseClick(form->btnCadastrarLocalizacao, Qt::LeftButton);
            // Typing ended in the name field and the click went to the button, so finding the
            // focus in the number field means the failed conversion put it there.
            focused = FocusedControl(*form);
            EXPECT_EQ(form->edtNumeroLocalizacao->Text(), c.typed);
        });
        if (c.failure.isEmpty()) {
            EXPECT_EQ(Dialogs().Texts(),
                      std::vector<QString>{u"message: Localização Cadastrado com sucesso!"_qs});
            EXPECT_EQ(StoredNames(Num(n)), QStringList{name});
            continue;
        }
        EXPECT_EQ(Dialogs().Texts(), std::vector<QString>{u"application error: "_qs + c.failure});
        EXPECT_EQ(focused, u"edtNumeroLocalizacao"_qs);
        EXPECT_EQ(std::get<int>(sp.Param(0).GetValue()), -1);
        EXPECT_EQ(std::get<QString>(sp.Param(1).GetValue()), u"earlier"_qs);
        EXPECT_EQ(RowsNamed(name), 0);
    }
}

TEST_F(LocationForm, ADatabaseFailureShowsTheLowerCaseTextInTheErrorDialog) {
    struct Case {
        const char* what;
        bool wrongPassword; // else: the same number registered a second time
        const char16_t* reason;
    } cases[] = {{"duplicate", false, u"Já existe uma localização com o número %1."},
                 {"login refused", true, u"O servidor recusou o login desta estação."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString number = Num(UniqueNumber());
        const QString name = u"Falha "_qs + number;
        if (!c.wrongPassword)
            Register(number, name);
        Dialogs().Clear();
        if (c.wrongPassword)
            qputenv("OSTRAVEL_DB_PASSWORD", "wrongpw");
        else // the duplicate names the number: the focus goes there, its text selected
            afterClick = [&] {
                EXPECT_EQ(KeyboardFocusOnceActive(*form), form->edtNumeroLocalizacao);
                EXPECT_EQ(form->edtNumeroLocalizacao->selectedText(), number);
            };
        Register(number, name);
        afterClick = nullptr;
        qunsetenv("OSTRAVEL_DB_PASSWORD");
        ASSERT_EQ(Dialogs().shown.size(), 1u);
        EXPECT_EQ(Dialogs().shown[0].kind, ui::DialogRequest::Kind::Typed);
        EXPECT_EQ(Dialogs().shown[0].dialogType, mtError);
        EXPECT_EQ(Dialogs().shown[0].text, u"Problemas com o banco de dados\n"_qs +
                                               QString::fromUtf16(c.reason).arg(number));
        EXPECT_EQ(StoredNames(number).size(), c.wrongPassword ? 0 : 1);
    }
}

TEST_F(LocationForm, ClosingBySairOrTheCloseBoxKeepsTheFieldsForTheNextShowing) {
    struct Case {
        const char* how;
        bool closeBox;
    } cases[] = {{"&Sair", false}, {"close box", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const QString number = Num(UniqueNumber());
        // Queued before ShowModal because that call returns only when the form is closed: the
        // timer fires in its event loop, types and closes. The captured locals are still alive
        // then, since ShowModal returns within the same round.
        QTimer::singleShot(0, form, [&] {
            TypeLetters(form->edtNumeroLocalizacao, number);
            TypeLetters(form->edtNomeLocalizacao, u"Guarita"_qs);
            if (c.closeBox)
                form->close(); // the window system's close request
            else
                QTest::mouseClick(form->btnSairCadastroLocalizacao, Qt::LeftButton);
        });
        EXPECT_EQ(form->ShowModal(), mrCancel);
        EXPECT_FALSE(form->isVisible());
        WhileShown(*form, [&] {
            EXPECT_EQ(form->edtNumeroLocalizacao->Text(), number);
            EXPECT_EQ(form->edtNomeLocalizacao->Text(), u"Guarita"_qs);
        });
    }
    EXPECT_TRUE(Dialogs().Texts().empty());
}

TEST_F(LocationForm, LimparEmptiesBothFieldsAndExecutesNothing) {
    const QString number = Num(UniqueNumber());
    // A mark that a registration would replace with the typed number; finding -7 afterwards shows
    // the click never reached this parameter.
    dmbd2->spCadLocaliz->Param(0).SetAsInteger(-7);
    WhileShown(*form, [&] {
        TypeLetters(form->edtNumeroLocalizacao, number);
        TypeLetters(form->edtNomeLocalizacao, u"Portaria"_qs);
        QTest::mouseClick(form->edtLimparCamposLocalizacao, Qt::LeftButton);
        EXPECT_EQ(form->edtNumeroLocalizacao->Text(), QString());
        EXPECT_EQ(form->edtNomeLocalizacao->Text(), QString());
    });
    EXPECT_TRUE(Dialogs().Texts().empty());
    EXPECT_EQ(std::get<int>(dmbd2->spCadLocaliz->Param(0).GetValue()), -7);
    EXPECT_TRUE(StoredNames(number).isEmpty());
}

TEST_F(LocationForm, LayoutCaptionAndTabOrderAreAsDeclared) {
    TfrmCadastrolocalizacao fresh; // never shown: the focus starts on the first field
    TfrmCadastrolocalizacao* unshown = &fresh;
    EXPECT_EQ(unshown->windowTitle(), u"Cadastro de Localizações"_qs);
    EXPECT_EQ(unshown->lbNumeroLocalizacao->text(), u"Número da Localização"_qs);
    EXPECT_EQ(unshown->lbNomeLocalizacao->text(), u"Nome da Localização"_qs);
    EXPECT_EQ(unshown->edtNumeroLocalizacao->accessibleName(), u"Número da Localização"_qs);
    EXPECT_EQ(unshown->edtNomeLocalizacao->accessibleName(), u"Nome da Localização"_qs);
    EXPECT_EQ(unshown->edtLimparCamposLocalizacao->text(), u"&Limpar"_qs);
    EXPECT_EQ(unshown->btnSairCadastroLocalizacao->geometry(), QRect(192, 152, 75, 25));
    QStringList visited;
    WhileShown(*unshown, [&] {
        visited << FocusedControl(*unshown);
        // Five Tabs over five controls: the sixth entry must be the first field again, so the
        // order is a closed ring without another stop. Each key goes to the widget that has the
        // focus at that moment.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(unshown->focusWidget(), Qt::Key_Tab);
            visited << FocusedControl(*unshown);
        }
    });
    EXPECT_EQ(visited, (QStringList{u"edtNumeroLocalizacao"_qs, u"edtNomeLocalizacao"_qs,
                                    u"btnCadastrarLocalizacao"_qs, u"edtLimparCamposLocalizacao"_qs,
                                    u"btnSairCadastroLocalizacao"_qs, u"edtNumeroLocalizacao"_qs}));
}

} // namespace
