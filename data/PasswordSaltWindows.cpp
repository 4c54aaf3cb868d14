#include "data/PasswordSalt.h"

#include "platform/core/Exception.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace password {

// libxcrypt's own source on Windows would be a file named \dev\urandom on the current drive,
// which any user may create: the salt comes from the system's generator instead.
QByteArray SaltBytes(int count) {
    QByteArray bytes(count, '\0');
    const NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()),
                                            ULONG(bytes.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status))
        throw Exception(QStringLiteral("bcrypt: no salt could be made (BCryptGenRandom 0x%1)")
                            .arg(ulong(status), 8, 16, QLatin1Char('0')));
    return bytes;
}

} // namespace password
