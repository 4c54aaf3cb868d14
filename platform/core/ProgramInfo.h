#pragma once

#include <QString>

#include <optional>

namespace core {

// The version of the programs (the project's, e.g. "1.1.0").
QString ProgramVersion();

// The two questions every program answers without a display and without the database: with
// "--version" or "--help" as its first argument it prints "NAME VERSION", or `help`, on standard
// output, and the caller exits with the code returned (0). Any other arguments: nullopt.
std::optional<int> AnswerVersionOrHelp(int argc, char** argv, const char* name,
                                       const QString& help);

} // namespace core
