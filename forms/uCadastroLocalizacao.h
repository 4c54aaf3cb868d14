#pragma once

#include "platform/ui/Forms.h"

#include "ui_uCadastroLocalizacao.h"

// The location form: registers one location (number and name) per click through spCadLocaliz.
// No lookup list; the form does nothing when shown.
class TfrmCadastrolocalizacao : public TForm, public Ui::TfrmCadastrolocalizacao {
    Q_OBJECT
public:
    explicit TfrmCadastrolocalizacao(QWidget* owner = nullptr);

    void btnCadastrarLocalizacaoClick();
    void btnSairCadastroLocalizacaoClick();
};

extern TfrmCadastrolocalizacao* frmCadastrolocalizacao;
