#pragma once

// The rule of identifiers (logins, RGs) that the server side has (server/postgresql/functions/
// identificador.sql): letters of the Latin script that are no compatibility form, the digits 0
// to 9, the plain space, '.', '-' and '_', in normalisation form C. The data module applies it
// before a call, with the server's refusal, so that the clerk reads the same reason either way.

#include <QString>

namespace identifier {

// Whether one code point may stand in an identifier.
bool IsIdentifierCharacter(char32_t c);

// The first character of `text` (in form C) that breaks the rule, described as the server
// describes it: "o caractere U+3164 (de outra escrita que não a latina)"; empty when the text
// follows the rule.
QString RefusedCharacter(const QString& text);

} // namespace identifier
