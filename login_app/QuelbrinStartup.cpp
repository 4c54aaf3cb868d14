#include "login_app/QuelbrinStartup.h"

#include "data/uDM.h"
#include "forms/uCadastrarLogin.h"
#include "platform/core/CoreDumps.h"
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
    Application->Initialize();
    Application->CreateForm(frmCadastrarUsuario); // the first form: the main window
    TLoginDataModule* module = nullptr;
    Application->CreateForm(module);
    dmbd2 = module;
}

int RunQuelbrin(int argc, char** argv) {
    DisableCoreDumps(); // before any password is read
    TApplication application(argc, argv);
    CreateQuelbrinObjects();
    return Application->Run();
}
