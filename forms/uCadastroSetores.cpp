#include "forms/uCadastroSetores.h"

#include "ui_uCadastroSetores.h"

#include "data/uDM.h"
#include "forms/FormSupport.h"
#include "forms/Registration.h"
#include "platform/db/DBTables.h"
#include "platform/ui/Dialogs.h"

TfrmCadastroSetores* frmCadastroSetores = nullptr;

TfrmCadastroSetores::TfrmCadastroSetores(QWidget* owner) : TForm(owner) {
    setObjectName(u"frmCadastroSetores"_qs); // a form is named as the variable that holds it
    BuildWidgets([this] {
        Ui::TfrmCadastroSetores ui;
        ui.setupUi(this);
        pnCadastroSetores = ui.pnCadastroSetores;
        lbNumeroSetor = ui.lbNumeroSetor;
        lbNomesetor = ui.lbNomesetor;
        lbNumeroLocalizacaoSetor = ui.lbNumeroLocalizacaoSetor;
        cbNumLocSetor = ui.cbNumLocSetor;
        edtNumeroSetor = ui.edtNumeroSetor;
        edtNomeSetor = ui.edtNomeSetor;
        btnCadastrar = ui.btnCadastrar;
        btnLimpar = ui.btnLimpar;
        btnSair = ui.btnSair;
        InitForm(294, 177, 347, 212);
        OnClick(btnCadastrar, [this] { btnCadastrarClick(); });
        OnClick(btnLimpar, [this] { ResetEntryFields(); });
        OnClick(btnSair, [this] { btnSairClick(); });
    });
}

void TfrmCadastroSetores::FormShow() {
    forms::FillLookup(*dmbd2->qinsereLocaliz, *cbNumLocSetor);
}

void TfrmCadastroSetores::btnCadastrarClick() {
    try {
        TStoredProc& sp = *dmbd2->spCadSetor;
        sp.Param(0).SetAsInteger(forms::FieldToInt(edtNumeroSetor, edtNumeroSetor->Text()));
        sp.Param(1).SetAsString(edtNomeSetor->Text());
        // Read last although first in tab order; passed as an integer.
        sp.Param(2).SetAsInteger(forms::FieldToInt(cbNumLocSetor, cbNumLocSetor->Text()));
        forms::RunRegistration(*dmbd2->dm, {&sp});
        ShowMessage(u"Setor Cadastrado com sucesso!"_qs);
    } catch (const EDBEngineError& e) {
        forms::ShowDatabaseError(e, u"Problemas com o Banco de Dados"_qs,
                                 {{u"NUMSETORP", edtNumeroSetor},
                                  {u"NOMEP", edtNomeSetor},
                                  {u"NUMLOCALIZP", cbNumLocSetor}});
    }
}

void TfrmCadastroSetores::btnSairClick() {
    Close();
}

// Each unit carries its own meta-object code, so a program links only the forms it uses.
#include "moc_uCadastroSetores.cpp"
