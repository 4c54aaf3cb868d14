#pragma once

#include "platform/ui/Forms.h"

#include "ui_uCadastrarCela.h"

// The cell form: registers one cell per click through spCadCela and fills the staff and
// location lists each time it is shown. Created before the data module: the constructor must
// not touch dmbd2.
class TfrmCadastroCelas : public TForm, public Ui::TfrmCadastroCelas {
    Q_OBJECT
public:
    explicit TfrmCadastroCelas(QWidget* owner = nullptr);

    void btnCadastrarClick();
    void btnSairClick();

protected:
    void FormShow() override;
};

extern TfrmCadastroCelas* frmCadastroCelas;
