#include "data/PasswordSalt.h"

namespace password {

// libxcrypt draws the salt from the kernel's random source (getrandom) when given no bytes of
// its own.
QByteArray SaltBytes(int) {
    return {};
}

} // namespace password
