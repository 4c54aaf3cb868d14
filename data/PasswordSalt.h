#pragma once

#include <QByteArray>

namespace password {

// The bytes of a fresh bcrypt salt from the operating system's random source, for the crypt
// library's crypt_gensalt; empty where the library draws them from that source itself.
// Throws Exception when the system gives none.
QByteArray SaltBytes(int count);

} // namespace password
