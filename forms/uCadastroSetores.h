#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

// The sector form: registers one sector per click through spCadSetor and fills the location
// list each time it is shown.
class TfrmCadastroSetores : public TForm {
    Q_OBJECT
public:
    explicit TfrmCadastroSetores(QWidget* owner = nullptr);

    // The controls of uCadastroSetores.ui, in its order (its generated header stays inside forms/).
    TPanel* pnCadastroSetores;
    TLabel* lbNumeroSetor;
    TLabel* lbNomesetor;
    TLabel* lbNumeroLocalizacaoSetor;
    TComboBox* cbNumLocSetor;
    TEdit* edtNumeroSetor;
    TEdit* edtNomeSetor;
    TButton* btnCadastrar;
    TButton* btnLimpar;
    TButton* btnSair;

    void btnCadastrarClick();
    void btnSairClick();

protected:
    void FormShow() override;
};

extern TfrmCadastroSetores* frmCadastroSetores;
