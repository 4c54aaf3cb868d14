#include "forms/uCadastrarDetento.h"

#include "ui_uCadastrarDetento.h"

#include "data/uDM.h"
#include "forms/FormSupport.h"
#include "forms/Registration.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/DBTables.h"
#include "platform/ui/Dialogs.h"

// The constructor does not set this pointer: it stays null until the code that creates the form
// assigns it.
TfrmCadastrarDetento* frmCadastrarDetento = nullptr;

namespace {

// What an untouched date field reads: blanks and the locale's date separator.
QString BlankDate() {
    // With "/" as separator the result is two blanks, "/", two blanks, "/", four blanks: ten
    // characters. The click handler compares the exit date with it exactly, so it has to match the
    // mask's empty text. A date with only the day typed differs from it, goes to the conversion
    // and is rejected instead of being stored as NULL. The separator is read at each call, so a
    // changed format setting is followed.
    const QString sep = FormatSettings().DateSeparator;
    return u"  "_qs + sep + u"  "_qs + sep + u"    "_qs;
}

} // namespace

TfrmCadastrarDetento::TfrmCadastrarDetento(QWidget* owner) : TForm(owner) {
    setObjectName(u"frmCadastrarDetento"_qs); // a form is named as the variable that holds it
    BuildWidgets([this] {
        Ui::TfrmCadastrarDetento ui;
        ui.setupUi(this);
        Panel1 = ui.Panel1;
        Label1 = ui.Label1;
        Label2 = ui.Label2;
        Label3 = ui.Label3;
        Label4 = ui.Label4;
        Label5 = ui.Label5;
        Label6 = ui.Label6;
        Label7 = ui.Label7;
        Label8 = ui.Label8;
        Label9 = ui.Label9;
        Label10 = ui.Label10;
        Label11 = ui.Label11;
        Label12 = ui.Label12;
        Label13 = ui.Label13;
        Label14 = ui.Label14;
        Label15 = ui.Label15;
        Label16 = ui.Label16;
        Label17 = ui.Label17;
        Label18 = ui.Label18;
        Label19 = ui.Label19;
        Label20 = ui.Label20;
        Label21 = ui.Label21;
        Label22 = ui.Label22;
        Label23 = ui.Label23;
        Label24 = ui.Label24;
        Label25 = ui.Label25;
        Label26 = ui.Label26;
        Label27 = ui.Label27;
        Label28 = ui.Label28;
        Label29 = ui.Label29;
        Label30 = ui.Label30;
        edtRGDetento = ui.edtRGDetento;
        edtnomeDetento = ui.edtnomeDetento;
        cbSexo = ui.cbSexo;
        edtNaturalid = ui.edtNaturalid;
        edtTatuagem = ui.edtTatuagem;
        cbCorPele = ui.cbCorPele;
        edtAltura = ui.edtAltura;
        edtPeso = ui.edtPeso;
        mskDatNasc = ui.mskDatNasc;
        edtnomePai = ui.edtnomePai;
        edtCondenacao = ui.edtCondenacao;
        edtNumRefFichaPsico = ui.edtNumRefFichaPsico;
        cbEscolaridade = ui.cbEscolaridade;
        cbEstCivil = ui.cbEstCivil;
        edtRelacs = ui.edtRelacs;
        edtObs = ui.edtObs;
        edtVulgo = ui.edtVulgo;
        edtCorOlhos = ui.edtCorOlhos;
        cbCabelo1 = ui.cbCabelo1;
        cbCabelo2 = ui.cbCabelo2;
        edtNomeMae = ui.edtNomeMae;
        mskDatEnt = ui.mskDatEnt;
        mskDatSaida = ui.mskDatSaida;
        edtResponsavel = ui.edtResponsavel;
        edtultOcup = ui.edtultOcup;
        cbGrauperic = ui.cbGrauperic;
        edtSinalCarac = ui.edtSinalCarac;
        cbCela = ui.cbCela;
        edtdeficiencias = ui.edtdeficiencias;
        btnCadastrar = ui.btnCadastrar;
        Button2 = ui.Button2;
        Button3 = ui.Button3;
        for (TMaskEdit* date : {mskDatNasc, mskDatEnt, mskDatSaida})
            forms::ShowDateOrder(date);
        // A blank exit date is "not released": emptied again, the field may be left.
        mskDatSaida->setAcceptsBlank(true);
        InitForm(32, 134, 1012, 649);
        OnClick(btnCadastrar, [this] { btnCadastrarClick(); });
        OnClick(Button2, [this] { ResetEntryFields(); });
        OnClick(Button3, [this] { btnSairFichaPsicoClick(); });
    });
}

void TfrmCadastrarDetento::FormShow() {
    forms::FillLookup(*dmbd2->qinsereCela, *cbCela);
}

void TfrmCadastrarDetento::btnCadastrarClick() {
    // One guarded block that catches only the engine's errors: a failed conversion goes on to
    // the application's default error display.
    try {
        TStoredProc& ficha = *dmbd2->spCadFichaPsico;
        TStoredProc& detento = *dmbd2->spCadDetento;

        // Every field of both records is read, converted and assigned before anything is executed:
        // a failed conversion leaves nothing stored. edtNumRefFichaPsico passes nowhere.
        ficha.Param(0).SetAsString(cbEscolaridade->Text());
        ficha.Param(1).SetAsString(cbEstCivil->Text());
        ficha.Param(2).SetAsString(edtObs->Text());
        ficha.Param(3).SetAsString(edtRelacs->Text());

        detento.Param(0).SetAsString(edtRGDetento->Text());
        detento.Param(1).SetAsString(edtnomeDetento->Text()); // declared as memo, sent as text
        detento.Param(2).SetAsString(edtVulgo->Text());
        detento.Param(3).SetAsString(cbSexo->Text());
        detento.Param(4).SetAsDateTime(forms::FieldToDateTime(mskDatNasc));
        detento.Param(5).SetAsString(edtNaturalid->Text());
        detento.Param(6).SetAsString(edtnomePai->Text());
        detento.Param(7).SetAsString(edtNomeMae->Text());
        detento.Param(8).SetAsDateTime(forms::FieldToDateTime(mskDatEnt));
        // An untouched exit date means "not released": NULL, never the previous click's value.
        if (mskDatSaida->Text() == BlankDate())
            detento.Param(9).Clear();
        else
            detento.Param(9).SetAsDateTime(forms::FieldToDateTime(mskDatSaida));
        detento.Param(10).SetAsString(edtResponsavel->Text());
        detento.Param(11).SetAsString(edtCondenacao->Text());
        detento.Param(12).SetAsFloat(forms::FieldToFloat(edtPeso, edtPeso->Text()));
        detento.Param(13).SetAsFloat(forms::FieldToFloat(edtAltura, edtAltura->Text()));
        detento.Param(14).SetAsString(cbCorPele->Text());
        detento.Param(15).SetAsString(edtTatuagem->Text());
        detento.Param(16).SetAsString(edtCorOlhos->Text());
        detento.Param(17).SetAsString(cbCabelo1->Text() + u' ' + cbCabelo2->Text());
        detento.Param(18).SetAsString(edtultOcup->Text());
        detento.Param(19).SetAsInteger(forms::FieldToInt(cbGrauperic, cbGrauperic->Text()));
        detento.Param(20).SetAsString(edtSinalCarac->Text());
        detento.Param(21).SetAsString(edtdeficiencias->Text());
        detento.Param(22).SetAsInteger(forms::FieldToInt(cbCela, cbCela->Text()));

        // Both records or neither: the psychological record never stays without its inmate.
        forms::RunRegistration(*dmbd2->dm, {&ficha, &detento});
        ShowMessage(u"Detento Cadastrado com sucesso!"_qs);
    } catch (const EDBEngineError& e) {
        // The hair's two texts go joined: a refusal of their length is the longer one's.
        TComboBox* hair =
            cbCabelo2->Text().size() > cbCabelo1->Text().size() ? cbCabelo2 : cbCabelo1;
        forms::ShowDatabaseError(e, u"Problemas com o Banco de Dados"_qs,
                                 {{u"ESCOLARIDADEP", cbEscolaridade},
                                  {u"ESTADOCIVILP", cbEstCivil},
                                  {u"OBS_MEDICASP", edtObs},
                                  {u"RELACSP", edtRelacs},
                                  {u"RGP", edtRGDetento},
                                  {u"NOMEP", edtnomeDetento},
                                  {u"VULGOP", edtVulgo},
                                  {u"SEXOP", cbSexo},
                                  {u"DAT_NASCP", mskDatNasc},
                                  {u"NATURALIDADEP", edtNaturalid},
                                  {u"NOME_PAIP", edtnomePai},
                                  {u"NOME_MAEP", edtNomeMae},
                                  {u"DAT_ENTRADAP", mskDatEnt},
                                  {u"DAT_SAIDAP", mskDatSaida},
                                  {u"RESPONSAVELP", edtResponsavel},
                                  {u"CONDENACAOP", edtCondenacao},
                                  {u"PESOP", edtPeso},
                                  {u"ALTURAP", edtAltura},
                                  {u"CORP", cbCorPele},
                                  {u"TATUAGEMP", edtTatuagem},
                                  {u"OLHOSP", edtCorOlhos},
                                  {u"CABELOSP", hair},
                                  {u"ULTOCUPACAOP", edtultOcup},
                                  {u"GRAUPERICULOSIDADEP", cbGrauperic},
                                  {u"SINALCARACP", edtSinalCarac},
                                  {u"DEFICIENCIAP", edtdeficiencias},
                                  {u"NUMCELAP", cbCela}});
    }
}

// Leaving discards nothing on the server, as fields are sent only by btnCadastrarClick.
void TfrmCadastrarDetento::btnSairFichaPsicoClick() {
    Close();
}

// Each unit carries its own meta-object code, so a program links only the forms it uses.
#include "moc_uCadastrarDetento.cpp"
