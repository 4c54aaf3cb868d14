#pragma once

#include "platform/ui/Forms.h"

#include "ui_uCadastrarDetento.h"

// The inmate form: one click stores the psychological record through spCadFichaPsico and then
// the inmate through spCadDetento, both in one transaction; each showing refreshes the cell list.
class TfrmCadastrarDetento : public TForm, public Ui::TfrmCadastrarDetento {
    Q_OBJECT
public:
    explicit TfrmCadastrarDetento(QWidget* owner = nullptr);

    void btnCadastrarClick();
    void btnSairFichaPsicoClick();

protected:
    void FormShow() override;
};

extern TfrmCadastrarDetento* frmCadastrarDetento;
