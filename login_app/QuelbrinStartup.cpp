#include "login_app/QuelbrinStartup.h"

#include "data/uDM.h"
#include "forms/ProgramStart.h"
#include "forms/uCadastrarLogin.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopIdentity.h"
#include "platform/ui/Forms.h"

namespace login_app {

namespace {

// Quelbrin never registers inmates: its data module is built without spCadFichaPsico.
// CreateForm constructs with the owner alone, so this type fixes the second argument.
class TLoginDataModule : public Tdmbd2 {
public:
    explicit TLoginDataModule(QObject* owner) : Tdmbd2(owner, false) {}
};

} // namespace

void CreateQuelbrinObjects() {
    ui::SetDesktopIdentity(u"example.ostravel.Quelbrin"_qs, u"ostravel"_qs,
                           u":/ostravel/ostravel-48.png"_qs);
    Application->Initialize();
    Application->CreateForm(frmCadastrarUsuario); // the first form: the main window
    TLoginDataModule* module = nullptr;
    Application->CreateForm(module);
    dmbd2 = module;
}

int RunQuelbrin(int argc, char** argv) {
    return forms::RunProgram(
        argc, argv,
        {"Quelbrin",
         u"Registers the users (logins) of the prison administration's database through\n"
         u"the ODBC data source varzelia_odbc_dbgrad. Any other argument is ignored.\n\n"_qs,
         CreateQuelbrinObjects});
}

} // namespace login_app
