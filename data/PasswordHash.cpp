#include "data/PasswordHash.h"

#include "data/PasswordSalt.h"
#include "platform/core/Exception.h"

#include <QByteArray>
#include <QRegularExpression>

#include <crypt.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace password {

namespace {
constexpr unsigned long kCost = 12;
// What bcrypt's salt is made of.
constexpr int kSaltBytes = 16;
} // namespace

QString BcryptHash(const QString& password) {
    const QByteArray salt = SaltBytes(kSaltBytes);
    // The prefix $2a$ is the one the server's pgcrypto knows: its crypt() verifies the hash.
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2a$", kCost, salt.isEmpty() ? nullptr : salt.constData(),
                          int(salt.size()), setting, sizeof setting))
        // Qt's text of the error is thread-safe (strerror_r): a registration hashes on its
        // worker thread.
        throw Exception(
            QStringLiteral("bcrypt: no salt could be made (%1)").arg(qt_error_string(errno)));
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    QByteArray clear = password.toUtf8();
    const char* hash = crypt_r(clear.constData(), setting, data.get());
    const QString result = hash && hash[0] != '*' ? QString::fromLatin1(hash) : QString();
    // Neither the clear text nor the work area stays in memory longer than needed.
    clear.fill('\0');
    std::memset(data.get(), 0, sizeof(crypt_data));
    if (!IsBcryptHash(result))
        throw Exception(QStringLiteral("bcrypt: the password could not be hashed"));
    return result;
}

bool IsBcryptHash(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^\\$2[ab]\\$12\\$[./A-Za-z0-9]{53}$"));
    return shape.match(text).hasMatch();
}

} // namespace password
