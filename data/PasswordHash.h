#pragma once

#include <QString>

namespace password {

// The bcrypt hash ($2a$, cost 12, a fresh random salt) of a user's password, made on the
// workstation so that the clear password never reaches the server, its log or its statistics.
// $2a$ is the prefix the server's own crypt() (pgcrypto) verifies; libcrypt's $2b$ is the same
// algorithm, and the same hash for any text of at most eight characters in UTF-8.
// Throws Exception when the system's crypt library cannot make one.
QString BcryptHash(const QString& password);

// True when text has the shape the server accepts as a stored password: "$2a$12$" or "$2b$12$"
// and the 53 characters of salt and hash.
bool IsBcryptHash(const QString& text);

} // namespace password
