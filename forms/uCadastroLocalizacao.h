#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

// The location form: registers one location (number and name) per click through spCadLocaliz.
// No lookup list; the form does nothing when shown.
class TfrmCadastrolocalizacao : public TForm {
    Q_OBJECT
public:
    explicit TfrmCadastrolocalizacao(QWidget* owner = nullptr);

    // The controls of uCadastroLocalizacao.ui, in its order (its generated header stays inside
    // forms/).
    TPanel* pnCadastroLocalizacao;
    TLabel* lbNumeroLocalizacao;
    TLabel* lbNomeLocalizacao;
    TEdit* edtNumeroLocalizacao;
    TEdit* edtNomeLocalizacao;
    TButton* btnCadastrarLocalizacao;
    TButton* edtLimparCamposLocalizacao;
    TButton* btnSairCadastroLocalizacao;

    void btnCadastrarLocalizacaoClick();
    void btnSairCadastroLocalizacaoClick();
};

extern TfrmCadastrolocalizacao* frmCadastrolocalizacao;
