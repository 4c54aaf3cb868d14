#pragma once

namespace app {

// Orvanto's start-up: the application object, the seven objects, the message loop.

// Initializes the application object (it must exist) and creates, in this order: the main menu,
// the cell form, the data module, the user form, the inmate form, the location form and the
// sector form. Opens no database connection and reads no file.
void CreateOrvantoObjects();

// The whole program: the arguments are ignored (Qt gets none of them). Returns the exit code.
int RunOrvanto(int argc, char** argv);

} // namespace app
