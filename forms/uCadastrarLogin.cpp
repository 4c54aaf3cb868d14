#include "forms/uCadastrarLogin.h"

#include "ui_uCadastrarLogin.h"

#include "data/uDM.h"
#include "forms/FormSupport.h"
#include "forms/Registration.h"
#include "platform/db/DBTables.h"
#include "platform/ui/Dialogs.h"

TfrmCadastrarUsuario* frmCadastrarUsuario = nullptr;

TfrmCadastrarUsuario::TfrmCadastrarUsuario(QWidget* owner) : TForm(owner) {
    setObjectName(u"frmCadastrarUsuario"_qs); // a form is named as the variable that holds it
    BuildWidgets([this] {
        Ui::TfrmCadastrarUsuario ui;
        ui.setupUi(this);
        pnCadastrarUsuario = ui.pnCadastrarUsuario;
        lbLogin = ui.lbLogin;
        Label1 = ui.Label1;
        lbPassword = ui.lbPassword;
        edtLogin = ui.edtLogin;
        edtNome = ui.edtNome;
        mskPassword = ui.mskPassword;
        bntCadastrar = ui.bntCadastrar;
        brnLimpar = ui.brnLimpar;
        btnSair = ui.btnSair;
        InitForm(241, 160, 579, 170);
        OnClick(bntCadastrar, [this] { bntCadastrarClick(); });
        OnClick(brnLimpar, [this] { ResetEntryFields(); });
        OnClick(btnSair, [this] { btnSairClick(); });
    });
}

void TfrmCadastrarUsuario::bntCadastrarClick() {
    try {
        // Nothing is converted or trimmed; the password goes exactly as typed (Text() is the
        // typed text, never the echo characters).
        TStoredProc& sp = *dmbd2->spCadLogin;
        sp.Param(0).SetAsString(edtLogin->Text());
        sp.Param(1).SetAsString(edtNome->Text());
        sp.Param(2).SetAsString(mskPassword->Text());
        forms::RunRegistration(*dmbd2->dm, {&sp});
        FieldsRegistered(); // Quelbrin's Sair by its letter alone may end the program now
        ShowMessage(u"Usuário Cadastrado com sucesso!"_qs);
    } catch (const EDBEngineError& e) {
        forms::ShowDatabaseError(
            e, u"Problemas com o Banco de Dados"_qs,
            {{u"LOGIN", edtLogin}, {u"NOME", edtNome}, {u"PASS", mskPassword}});
    }
}

void TfrmCadastrarUsuario::btnSairClick() {
    Close();
}

// Each unit carries its own meta-object code, so a program links only the forms it uses.
#include "moc_uCadastrarLogin.cpp"
