#pragma once

// The start-up sequence both programs run (Orvanto's app/Startup.cpp, Quelbrin's
// login_app/QuelbrinStartup.cpp): each gives its name, its help and what it creates.

#include <QString>

#include <functional>

namespace forms {

struct ProgramStart {
    const char* name;    // the executable's name: "--version" prints it, the help names its page
    QString description; // the help's paragraph between the usage line and the options
    std::function<void()> createObjects; // the application object exists; creates what it owns
};

// Answers "--version" and "--help" (as the first argument) without a display; else turns core
// dumps off (before any password is read), applies the settings' date format (before a form's
// date field is built), makes the application object (Qt gets none of the arguments), creates
// the program's objects, runs the message loop and ends the program (EndProgram: the work still
// running on worker threads). Returns the exit code.
int RunProgram(int argc, char** argv, const ProgramStart& program);

} // namespace forms
