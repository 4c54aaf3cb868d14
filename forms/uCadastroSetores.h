#pragma once

#include "platform/ui/Forms.h"

#include "ui_uCadastroSetores.h"

// The sector form: registers one sector per click through spCadSetor and fills the location
// list each time it is shown.
class TfrmCadastroSetores : public TForm, public Ui::TfrmCadastroSetores {
    Q_OBJECT
public:
    explicit TfrmCadastroSetores(QWidget* owner = nullptr);

    void btnCadastrarClick();
    void btnSairClick();

protected:
    void FormShow() override;
};

extern TfrmCadastroSetores* frmCadastroSetores;
