#include "forms/uCadastroLocalizacao.h"

#include "ui_uCadastroLocalizacao.h"

#include "data/uDM.h"
#include "forms/FormSupport.h"
#include "forms/Registration.h"
#include "platform/db/DBTables.h"
#include "platform/ui/Dialogs.h"

TfrmCadastrolocalizacao* frmCadastrolocalizacao = nullptr;

TfrmCadastrolocalizacao::TfrmCadastrolocalizacao(QWidget* owner) : TForm(owner) {
    setObjectName(u"frmCadastrolocalizacao"_qs); // a form is named as the variable that holds it
    BuildWidgets([this] {
        Ui::TfrmCadastrolocalizacao ui;
        ui.setupUi(this);
        // The ui object dies when this lambda returns, so the pointers are copied into the members
        // that the click handlers use later.
        pnCadastroLocalizacao = ui.pnCadastroLocalizacao;
        lbNumeroLocalizacao = ui.lbNumeroLocalizacao;
        lbNomeLocalizacao = ui.lbNomeLocalizacao;
        edtNumeroLocalizacao = ui.edtNumeroLocalizacao;
        edtNomeLocalizacao = ui.edtNomeLocalizacao;
        btnCadastrarLocalizacao = ui.btnCadastrarLocalizacao;
        edtLimparCamposLocalizacao = ui.edtLimparCamposLocalizacao;
        btnSairCadastroLocalizacao = ui.btnSairCadastroLocalizacao;
        InitForm(546, 261, 302, 225);
        OnClick(btnCadastrarLocalizacao, [this] { btnCadastrarLocalizacaoClick(); });
        OnClick(edtLimparCamposLocalizacao, [this] { ResetEntryFields(); });
        OnClick(btnSairCadastroLocalizacao, [this] { btnSairCadastroLocalizacaoClick(); });
    });
}

void TfrmCadastrolocalizacao::btnCadastrarLocalizacaoClick() {
    try {
        TStoredProc& sp = *dmbd2->spCadLocaliz;
        sp.Param(0).SetAsInteger(
            forms::FieldToInt(edtNumeroLocalizacao, edtNumeroLocalizacao->Text()));
        sp.Param(1).SetAsString(edtNomeLocalizacao->Text());
        forms::RunRegistration(*dmbd2->dm, {&sp});
        ShowMessage(u"Localização Cadastrado com sucesso!"_qs);
    } catch (const EDBEngineError& e) {
        // Lower-case "banco de dados" on this form only.
        forms::ShowDatabaseError(
            e, u"Problemas com o banco de dados"_qs,
            {{u"NUMLOCALIZP", edtNumeroLocalizacao}, {u"NOMELOCALIZP", edtNomeLocalizacao}});
    }
}

void TfrmCadastrolocalizacao::btnSairCadastroLocalizacaoClick() {
    Close();
}

// Each unit carries its own meta-object code, so a program links only the forms it uses.
#include "moc_uCadastroLocalizacao.cpp"
