#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

// The cell form: registers one cell per click through spCadCela and fills the staff and
// location lists each time it is shown. Created before the data module: the constructor must
// not touch dmbd2.
class TfrmCadastroCelas : public TForm {
    Q_OBJECT
public:
    explicit TfrmCadastroCelas(QWidget* owner = nullptr);

    // The controls of uCadastrarCela.ui, in its order (its generated header stays inside forms/).
    TPanel* pnCadastroCelas;
    TLabel* Label1;
    TLabel* lbCapacidadeCela;
    TLabel* Label2;
    TLabel* lbResponsavel;
    TLabel* lbLocalizacao;
    TEdit* edtnumCela;
    TEdit* edtCapacidadeCela;
    TComboBox* cbCelaEspecial;
    TButton* btnCadastrar;
    TButton* btnLimpar;
    TButton* btnSair;
    TComboBox* cbRGResp;
    TComboBox* cbLocalizacaoCela;

    void btnCadastrarClick();
    void btnSairClick();

protected:
    void FormShow() override;
};

extern TfrmCadastroCelas* frmCadastroCelas;
