#pragma once

#include <QString>

// The bcrypt hash ($2b$, cost 12, a fresh random salt) of a user's password, made on the
// workstation so that the clear password never reaches the server, its log or its statistics.
// Throws Exception when the system's crypt library cannot make one.
QString BcryptHash(const QString& password);

// True when text has the shape the server accepts as a stored password: "$2b$12$" and the 53
// characters of salt and hash.
bool IsBcryptHash(const QString& text);
