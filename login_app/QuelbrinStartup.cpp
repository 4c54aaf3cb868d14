#include "login_app/QuelbrinStartup.h"

#include "data/ConnectionSettings.h"
#include "data/FormatLocale.h"
#include "data/ProgramEnd.h"
#include "data/uDM.h"
#include "forms/uCadastrarLogin.h"
#include "platform/core/CoreDumps.h"
#include "platform/core/ProgramInfo.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopIdentity.h"
#include "platform/ui/Forms.h"

namespace {

// Quelbrin never registers inmates: its data module is built without spCadFichaPsico.
// CreateForm constructs with the owner alone, so this type fixes the second argument.
class TLoginDataModule : public Tdmbd2 {
public:
    explicit TLoginDataModule(QObject* owner) : Tdmbd2(owner, false) {}
};

} // namespace

void CreateQuelbrinObjects() {
    SetDesktopIdentity(u"example.ostravel.Quelbrin"_qs, u"ostravel"_qs,
                       u":/ostravel/ostravel-48.png"_qs);
    Application->Initialize();
    Application->CreateForm(frmCadastrarUsuario); // the first form: the main window
    TLoginDataModule* module = nullptr;
    Application->CreateForm(module);
    dmbd2 = module;
}

int RunQuelbrin(int argc, char** argv) {
    if (const std::optional<int> answered = core::AnswerVersionOrHelp(
            argc, argv, "Quelbrin",
            u"usage: Quelbrin [--help | --version]\n\n"
            u"Registers the users (logins) of the prison administration's database through\n"
            u"the ODBC data source varzelia_odbc_dbgrad. Any other argument is ignored.\n\n"
            u"  --help     print this help and exit\n"
            u"  --version  print the version and exit\n\n"_qs +
                SettingsHelp() + u"See Quelbrin(1).\n"_qs))
        return *answered;
    core::DisableCoreDumps();   // before any password is read
    ApplyFormatLocaleSetting(); // before the forms' date fields are built
    TApplication application(argc, argv);
    CreateQuelbrinObjects();
    return EndProgram(Application->Run());
}
