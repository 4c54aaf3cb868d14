// The user form against the real server: registration through SPLOGIN with the password stored
// only as a hash, the length limits (typing and pasting), the masked password, the keys that
// must press nothing.

#include "data/uDM.h"
#include "forms/uCadastrarLogin.h"
#include "platform/db/DBTables.h"
#include "platform/ui/TextEntry.h"
#include "tests/common/AdminDb.h"
#include "tests/common/QtPrinters.h"
#include "tests/forms/support/FormTestSupport.h"
#include "tests/forms/support/KeyboardHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString UniqueLogin() {
    return u"user"_qs + QString::number(UniqueNumber());
}

// The stored row as one text (every column), or a null QString when there is none.
QString StoredRowText(const QString& login) {
    return AdminScalar(u"select u::text from ostravel.usuario u where login = ?"_qs, {login});
}

// Start-up order of both programs: the data module before the user form.
class UserForm : public FormTest<TfrmCadastrarUsuario, frmCadastrarUsuario, Creation::ModuleFirst> {
protected:
    // Fills the three fields and clicks once. The comparisons after the click show that
    // registering leaves login and password in place, and that Text() of the password field gives
    // the typed text, not its mask.
    void Register(const QString& login, const QString& name, const QString& password) {
        WhileShown(*form, [&] {
            TypeLetters(form->edtLogin, login);
            TypeLetters(form->edtNome, name);
            TypeLetters(form->mskPassword, password);
            QTest::mouseClick(form->bntCadastrar, Qt::LeftButton);
            EXPECT_EQ(form->edtLogin->Text(), login);
            EXPECT_EQ(form->mskPassword->Text(), password);
        });
    }
};

TEST_F(UserForm, ARegisteredUserVerifiesAgainstTheStoredHashAndNoPlainPasswordIsStored) {
    const QString login = UniqueLogin();
    const QString password = u"s3 ç@!x"_qs; // 7 characters, a blank and a Portuguese letter
    Register(login, u"Maria José "_qs, password);
    EXPECT_EQ(Dialogs().Texts(),
              std::vector<QString>{u"message: Usuário Cadastrado com sucesso!"_qs});
    EXPECT_EQ(AdminScalar(u"select nome from ostravel.usuario where login = ?"_qs, {login}),
              u"Maria José "_qs);
    EXPECT_EQ(
        AdminScalar(
            u"select case when pgcrypto.crypt(?, senha_hash) = senha_hash then 'match' else 'differs' end from ostravel.usuario where login = ?"_qs,
            {password, login}),
        u"match"_qs);
    EXPECT_EQ(
        AdminScalar(
            u"select case when pgcrypto.crypt(?, senha_hash) = senha_hash then 'match' else 'differs' end from ostravel.usuario where login = ?"_qs,
            {password.chopped(1), login}),
        u"differs"_qs);
    const QString row = StoredRowText(login);
    ASSERT_FALSE(row.isNull());
    EXPECT_FALSE(row.contains(password));
    for (const TParam* p : {&dmbd2->spCadLogin->Param(0), &dmbd2->spCadLogin->Param(2)})
        EXPECT_TRUE(std::holds_alternative<QString>(p->GetValue()));
    EXPECT_EQ(std::get<QString>(dmbd2->spCadLogin->Param(2).GetValue()), password);
}

TEST_F(UserForm, ThreeEmptyFieldsStillMakeTheCallAndTheServerDecides) {
    // Filled beforehand so that an untouched parameter cannot pass for an emptied one: 'earlier'
    // must have given way to an empty text in all three.
    TStoredProc& sp = *dmbd2->spCadLogin;
    for (int i = 0; i < 3; ++i)
        sp.Param(i).SetAsString(u"earlier"_qs);
    Register(QString(), QString(), QString());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::get<QString>(sp.Param(i).GetValue()), QString()) << i;
    // The server refuses an empty login: the call was made and its answer shown.
    EXPECT_EQ(Dialogs().Texts(), std::vector<QString>{u"error: Problemas com o Banco de Dados\n"
                                                      u"O login do usuário é obrigatório."_qs});
    EXPECT_TRUE(StoredRowText(QString()).isNull());
}

// The fields keep their text between showings: a second click with the same login is refused,
// and the focus goes to the login it names, its text selected.
TEST_F(UserForm, ARefusalNamingTheLoginPutsTheFocusThereWithItsTextSelected) {
    const QString login = UniqueLogin();
    Register(login, u"Primeiro"_qs, u"Pw9#kQ2z"_qs);
    Dialogs().Clear();
    // No field is typed in this showing; the click sends what the first one left, the same login
    // included.
    WhileShown(*form, [&] {
        // Starts the focus away from the login, so finding it there after the click is the
        // refusal's doing.
        form->mskPassword->setFocus();
        QTest::mouseClick(form->bntCadastrar, Qt::LeftButton);
        EXPECT_EQ(KeyboardFocusOnceActive(*form), form->edtLogin);
        EXPECT_EQ(form->edtLogin->selectedText(), login);
    });
    EXPECT_EQ(
        Dialogs().Texts(),
        std::vector<QString>{u"error: Problemas com o Banco de Dados\nJá existe um usuário com o "
                             u"login '%1'."_qs.arg(login)});
}

TEST_F(UserForm, ARepeatedLoginIsRefusedWithTheDatabaseTextAndThePasswordAppearsNowhere) {
    const QString login = UniqueLogin();
    const QString password = u"Pw9#kQ2z"_qs;
    Register(login, u"Primeiro"_qs, password);
    Dialogs().Clear();
    Register(login, u"Segundo"_qs, password);
    ASSERT_EQ(Dialogs().shown.size(), 1u);
    EXPECT_EQ(Dialogs().shown[0].kind, ui::DialogRequest::Kind::Typed);
    EXPECT_EQ(Dialogs().shown[0].dialogType, mtError);
    EXPECT_EQ(
        Dialogs().shown[0].text,
        u"Problemas com o Banco de Dados\nJá existe um usuário com o login '%1'."_qs.arg(login));
    EXPECT_EQ(AdminScalar(u"select nome from ostravel.usuario where login = ?"_qs, {login}),
              u"Primeiro"_qs);
    for (const ui::DialogRequest& r : Dialogs().shown)
        EXPECT_FALSE(r.text.contains(password) || r.caption.contains(password));
}

TEST_F(UserForm, LengthLimitsHoldForTypingAndPasting) {
    const QString longText = QString(120, u'a') + u"ç"_qs;
    struct Case {
        const char* field;
        QLineEdit* edit;
        int limit; // -1: none
    } cases[] = {
        {"edtLogin", form->edtLogin, -1},
        {"edtNome", form->edtNome, 100},
        {"mskPassword", form->mskPassword, 8},
    };
    WhileShown(*form, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.field);
            // Typing stops at the limit; a paste that does not fit is refused whole, with a note.
            const QString fits = c.limit < 0 ? longText : longText.left(c.limit);
            TypeLetters(c.edit, longText);
            EXPECT_EQ(c.edit->text(), fits) << "typed";
            c.edit->clear();
            Dialogs().Clear();
            QApplication::clipboard()->setText(longText);
            c.edit->setFocus();
            QTest::keyClick(c.edit, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(c.edit->text(), c.limit < 0 ? longText : QString()) << "pasted";
            EXPECT_EQ(Dialogs().beeps, c.limit < 0 ? 0 : 1);
            if (c.limit >= 0) {
                ASSERT_NE(ui::FieldNote(c.edit), nullptr);
                EXPECT_EQ(
                    ui::FieldNote(c.edit)->text(),
                    u"Texto não inserido: ele tem 121 caracteres e cabem %1 neste campo."_qs.arg(
                        c.limit));
                c.edit->clear();
                QApplication::clipboard()->setText(fits);
                QTest::keyClick(c.edit, Qt::Key_V, Qt::ControlModifier);
                EXPECT_EQ(c.edit->text(), fits) << "pasted, as long as the limit";
            }
        }
    });
}

// A paste holding NUL or another control character is refused by each field (Ctrl+V and
// Shift+Insert), so the registration sends what was typed, and the stored hash verifies it.
TEST_F(UserForm, APasteHoldingAControlCharacterIsRefusedAndTheTypedTextIsStored) {
    const QString login = UniqueLogin();
    const QString password = u"xy12"_qs;
    struct Case {
        QLineEdit* edit;
        QString pasted;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } cases[] = {
        {form->edtLogin, login + QChar(0) + u"x"_qs, Qt::Key_V, Qt::ControlModifier},
        {form->edtNome, u"Maria\tJosé"_qs, Qt::Key_Insert, Qt::ShiftModifier},
        {form->mskPassword, u"ab"_qs + QChar(0) + u"cd"_qs, Qt::Key_V, Qt::ControlModifier},
    };
    WhileShown(*form, [&] {
        TypeLetters(form->edtLogin, login);
        TypeLetters(form->edtNome, u"Maria"_qs);
        TypeLetters(form->mskPassword, password);
        for (const Case& c : cases) {
            const QString before = c.edit->text();
            QApplication::clipboard()->setText(c.pasted);
            c.edit->setFocus();
            QTest::keyClick(c.edit, c.key, c.mods);
            EXPECT_EQ(c.edit->text(), before) << c.edit->objectName().toStdString();
        }
        PressButton(form->bntCadastrar, Press::AltKey);
    });
    EXPECT_EQ(Dialogs().beeps, 3);
    EXPECT_EQ(Dialogs().Texts(),
              std::vector<QString>{u"message: Usuário Cadastrado com sucesso!"_qs});
    EXPECT_EQ(AdminScalar(u"select nome from ostravel.usuario where login = ?"_qs, {login}),
              u"Maria"_qs);
    EXPECT_EQ(AdminScalar(u"select case when pgcrypto.crypt(?, senha_hash) = senha_hash then "
                          u"'match' else 'differs' end from ostravel.usuario where login = ?"_qs,
                          {password, login}),
              u"match"_qs);
}

TEST_F(UserForm, ThePasswordFieldShowsOnlyMaskingCharactersAndPassesTheTypedText) {
    const QString typed = u"ab1 ç"_qs;
    WhileShown(*form, [&] {
        TypeLetters(form->mskPassword, typed);
        const QString shown = form->mskPassword->displayText();
        EXPECT_EQ(shown.size(), typed.size());
        for (const QChar ch : typed)
            EXPECT_FALSE(shown.contains(ch)) << QString(ch).toStdString();
        // Builds as many copies of the first shown character as were typed, five here, so the mask
        // cannot vary with the text behind it.
        EXPECT_EQ(shown, QString(typed.size(), shown.at(0)));
        EXPECT_EQ(form->mskPassword->Text(), typed);
    });
}

TEST_F(UserForm, FocusStartsInLoginAndNeitherEnterNorEscPressesAButtonOrCloses) {
    TfrmCadastrarUsuario fresh; // never shown before
    bool visibleAfterKeys = false;
    QString first;
    WhileShown(fresh, [&] {
        first = FocusedControl(fresh);
        // With a login typed, an Enter that pressed Cadastrar would make a call and end in a
        // dialog, which the check for no texts at the end would catch.
        TypeLetters(fresh.edtLogin, UniqueLogin());
        // An initializer list needs one element type, so the line edit and the buttons are cast to
        // QWidget. Each of the three gets Return, the keypad's Enter and Esc while it has the
        // focus.
        for (QWidget* target :
             {static_cast<QWidget*>(fresh.edtLogin), static_cast<QWidget*>(fresh.bntCadastrar),
              static_cast<QWidget*>(fresh.btnSair)}) {
            target->setFocus();
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
                QTest::keyClick(target, key);
        }
        // Read inside the callback, before WhileShown ends the showing; a form closed by one of
        // the nine key presses would give false here.
        visibleAfterKeys = fresh.isVisible();
    });
    EXPECT_EQ(first, u"edtLogin"_qs);
    EXPECT_TRUE(visibleAfterKeys);
    EXPECT_TRUE(Dialogs().Texts().empty());
}

TEST_F(UserForm, LimparResetsAllThreeFieldsAndTheFieldsSurviveClosing) {
    // This showing ends with no button pressed; the next one must find the login and the password
    // still there before Limpar empties the fields.
    WhileShown(*form, [&] {
        TypeLetters(form->edtLogin, u"guarda"_qs);
        TypeLetters(form->edtNome, u"Nome"_qs);
        TypeLetters(form->mskPassword, u"segredo"_qs);
    });
    WhileShown(*form, [&] {
        EXPECT_EQ(form->edtLogin->Text(), u"guarda"_qs);
        EXPECT_EQ(form->mskPassword->Text(), u"segredo"_qs);
        QTest::mouseClick(form->brnLimpar, Qt::LeftButton);
        EXPECT_EQ(form->edtLogin->Text(), QString());
        EXPECT_EQ(form->edtNome->Text(), QString());
        EXPECT_EQ(form->mskPassword->Text(), QString());
    });
    EXPECT_TRUE(Dialogs().Texts().empty());
}

TEST_F(UserForm, LayoutAndCaptionsAreAsDeclared) {
    EXPECT_EQ(form->windowTitle(), u"Cadastrar Usuários"_qs);
    // The blank at the end belongs to the caption, and the field's accessible name repeats it.
    EXPECT_EQ(form->Label1->text(), u"Nome "_qs);
    EXPECT_EQ(form->lbPassword->text(), u"Password"_qs);
    EXPECT_EQ(form->edtNome->accessibleName(), u"Nome "_qs);
    EXPECT_EQ(form->mskPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->edtNome->geometry(), QRect(160, 40, 305, 21));
    // The ampersand marks the letter that presses the button together with Alt: C, L and S, which
    // must differ for each key to reach one button.
    EXPECT_EQ(form->bntCadastrar->text(), u"&Cadastrar"_qs);
    EXPECT_EQ(form->brnLimpar->text(), u"&Limpar"_qs);
    EXPECT_EQ(form->btnSair->text(), u"&Sair"_qs);
}

} // namespace
