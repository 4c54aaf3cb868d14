#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

// The inmate form: one click stores the psychological record through spCadFichaPsico and then
// the inmate through spCadDetento, both in one transaction; each showing refreshes the cell list.
class TfrmCadastrarDetento : public TForm {
    Q_OBJECT
public:
    explicit TfrmCadastrarDetento(QWidget* owner = nullptr);

    // The controls of uCadastrarDetento.ui, in its order (its generated header stays inside
    // forms/).
    TPanel* Panel1;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TLabel* Label5;
    TLabel* Label6;
    TLabel* Label7;
    TLabel* Label8;
    TLabel* Label9;
    TLabel* Label10;
    TLabel* Label11;
    TLabel* Label12;
    TLabel* Label13;
    TLabel* Label14;
    TLabel* Label15;
    TLabel* Label16;
    TLabel* Label17;
    TLabel* Label18;
    TLabel* Label19;
    TLabel* Label20;
    TLabel* Label21;
    TLabel* Label22;
    TLabel* Label23;
    TLabel* Label24;
    TLabel* Label25;
    TLabel* Label26;
    TLabel* Label27;
    TLabel* Label28;
    TLabel* Label29;
    TLabel* Label30;
    TEdit* edtRGDetento;
    TEdit* edtnomeDetento;
    TComboBox* cbSexo;
    TEdit* edtNaturalid;
    TEdit* edtTatuagem;
    TComboBox* cbCorPele;
    TMaskEdit* edtAltura;
    TMaskEdit* edtPeso;
    TMaskEdit* mskDatNasc;
    TEdit* edtnomePai;
    TEdit* edtCondenacao;
    TEdit* edtNumRefFichaPsico;
    TComboBox* cbEscolaridade;
    TComboBox* cbEstCivil;
    TEdit* edtRelacs;
    TEdit* edtObs;
    TEdit* edtVulgo;
    TComboBox* edtCorOlhos;
    TComboBox* cbCabelo1;
    TComboBox* cbCabelo2;
    TEdit* edtNomeMae;
    TMaskEdit* mskDatEnt;
    TMaskEdit* mskDatSaida;
    TEdit* edtResponsavel;
    TEdit* edtultOcup;
    TComboBox* cbGrauperic;
    TEdit* edtSinalCarac;
    TComboBox* cbCela;
    TEdit* edtdeficiencias;
    TButton* btnCadastrar;
    TButton* Button2;
    TButton* Button3;

    void btnCadastrarClick();
    void btnSairFichaPsicoClick();

protected:
    void FormShow() override;
};

extern TfrmCadastrarDetento* frmCadastrarDetento;
