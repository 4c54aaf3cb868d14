#include "forms/uCadastrarCela.h"

#include "ui_uCadastrarCela.h"

#include "data/uDM.h"
#include "forms/FormSupport.h"
#include "forms/Registration.h"
#include "platform/db/DBTables.h"

TfrmCadastroCelas* frmCadastroCelas = nullptr;

TfrmCadastroCelas::TfrmCadastroCelas(QWidget* owner) : TForm(owner) {
    setObjectName(u"frmCadastroCelas"_qs); // a form is named as the variable that holds it
    BuildWidgets([this] {
        Ui::TfrmCadastroCelas ui;
        ui.setupUi(this);
        pnCadastroCelas = ui.pnCadastroCelas;
        Label1 = ui.Label1;
        lbCapacidadeCela = ui.lbCapacidadeCela;
        Label2 = ui.Label2;
        lbResponsavel = ui.lbResponsavel;
        lbLocalizacao = ui.lbLocalizacao;
        edtnumCela = ui.edtnumCela;
        edtCapacidadeCela = ui.edtCapacidadeCela;
        cbCelaEspecial = ui.cbCelaEspecial;
        btnCadastrar = ui.btnCadastrar;
        btnLimpar = ui.btnLimpar;
        btnSair = ui.btnSair;
        cbRGResp = ui.cbRGResp;
        cbLocalizacaoCela = ui.cbLocalizacaoCela;
        InitForm(473, -17, 381, 223);
        OnClick(btnCadastrar, [this] { btnCadastrarClick(); });
        OnClick(btnLimpar, [this] { ResetEntryFields(); });
        OnClick(btnSair, [this] { btnSairClick(); });
    });
}

void TfrmCadastroCelas::FormShow() {
    // A failing staff fill propagates before the location list is touched.
    forms::FillLookups(*dmbd2->dm, {{*dmbd2->qinsereResp, *cbRGResp},
                                    {*dmbd2->qinsereLocaliz, *cbLocalizacaoCela}});
}

void TfrmCadastroCelas::btnCadastrarClick() {
    try {
        TStoredProc& sp = *dmbd2->spCadCela;
        sp.Param(0).SetAsInteger(forms::FieldToInt(edtnumCela, edtnumCela->Text()));
        sp.Param(1).SetAsInteger(forms::FieldToInt(edtCapacidadeCela, edtCapacidadeCela->Text()));
        sp.Param(2).SetAsString(cbCelaEspecial->Text());
        sp.Param(3).SetAsString(cbRGResp->Text());
        // The location goes as text: the server decides whether it is a number.
        sp.Param(4).SetAsString(cbLocalizacaoCela->Text());
        forms::RunRegistration(*dmbd2->dm, {&sp});
        // A successful registration shows nothing.
    } catch (const EDBEngineError& e) {
        forms::ShowDatabaseError(e, u"Problemas com o Banco de Dados"_qs,
                                 {{u"NUMCELAP", edtnumCela},
                                  {u"CAPACIDADEP", edtCapacidadeCela},
                                  {u"EHESPECIALP", cbCelaEspecial},
                                  {u"RGRESPONSAVELP", cbRGResp},
                                  {u"LOCALIZACAOP", cbLocalizacaoCela}});
    }
}

void TfrmCadastroCelas::btnSairClick() {
    Close();
}

// Each unit carries its own meta-object code, so a program links only the forms it uses.
#include "moc_uCadastrarCela.cpp"
