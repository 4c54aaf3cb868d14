#pragma once

namespace login_app {

// Quelbrin's start-up: the user form (the main window), then the data module, then the loop.

// Initializes the application object (it must exist) and creates the user form and the data
// module built without spCadFichaPsico. Opens no database connection.
void CreateQuelbrinObjects();

// The whole program: the arguments are ignored (Qt gets none of them). Returns the exit code.
int RunQuelbrin(int argc, char** argv);

} // namespace login_app
