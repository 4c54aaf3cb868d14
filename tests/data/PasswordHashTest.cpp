// The password's hash is made on the workstation: bcrypt of cost 12 with a fresh salt each time,
// which the system's crypt library verifies, for any text a clerk can type.
#include "data/PasswordHash.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <crypt.h>

#include <memory>

namespace {

// crypt_r reads prefix, cost and salt from the front of the hash passed as setting, so the right
// password must give back the whole string. A null or a failure text does not equal the hash.
bool Verifies(const QString& password, const QString& hash) {
    // crypt_data is too large to put lightly on the stack, and make_unique zeroes it, as crypt_r
    // needs before its first use.
    auto data = std::make_unique<crypt_data>();
    const QByteArray setting = hash.toLatin1();
    const char* again = crypt_r(password.toUtf8().constData(), setting.constData(), data.get());
    return again && setting == again;
}

TEST(PasswordHash, EachHashHasTheServersShapeAFreshSaltAndVerifiesOnlyItsPassword) {
    for (const QString& password : {QStringLiteral("abc"), QStringLiteral("s3 ç@!x"),
                                    QStringLiteral("12345678"), QStringLiteral("Dragão😀")}) {
        SCOPED_TRACE(password.toStdString());
        const QString first = BcryptHash(password), second = BcryptHash(password);
        EXPECT_TRUE(IsBcryptHash(first)) << first.toStdString();
        EXPECT_TRUE(first.startsWith(QStringLiteral("$2b$12$")));
        EXPECT_NE(first, second);
        EXPECT_TRUE(Verifies(password, first));
        EXPECT_TRUE(Verifies(password, second));
        // bcrypt ignores input past 72 bytes; these passwords are far shorter, so the added x has
        // to count.
        EXPECT_FALSE(Verifies(password + QStringLiteral("x"), first));
        EXPECT_FALSE(first.contains(password));
    }
}

TEST(PasswordHash, OnlyTheServersShapeCountsAsAHash) {
    const QString good = BcryptHash(QStringLiteral("abc"));
    QString otherPrefix = good, otherCost = good;
    otherPrefix.replace(0, 4, QStringLiteral("$2a$"));
    otherCost.replace(4, 2, QStringLiteral("10"));
    // The last text keeps the right length but ends in '-', which is not in bcrypt's base64
    // alphabet, so a check of prefix and length alone would let it through.
    for (const QString& text :
         {QString(), QStringLiteral("abc"), otherPrefix, otherCost, good.chopped(1),
          good + QStringLiteral("x"), good.chopped(1) + QStringLiteral("-")})
        EXPECT_FALSE(IsBcryptHash(text)) << text.toStdString();
}

} // namespace
