// The password's hash is made on the workstation: bcrypt of cost 12 with a fresh salt each time,
// under the prefix $2a$ that the server's pgcrypto knows, which the system's crypt library
// verifies, for any text a clerk can type. (The server's own crypt() is tried on users registered
// through the form: tests/forms/login.)
#include "data/PasswordHash.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <crypt.h>

#include <memory>

namespace {

QByteArray Crypt(const QString& password, const QByteArray& setting) {
    auto data = std::make_unique<crypt_data>();
    const char* again = crypt_r(password.toUtf8().constData(), setting.constData(), data.get());
    return again ? QByteArray(again) : QByteArray();
}

bool Verifies(const QString& password, const QString& hash) {
    const QByteArray setting = hash.toLatin1();
    return Crypt(password, setting) == setting;
}

TEST(PasswordHash, EachHashHasTheServersShapeAFreshSaltAndVerifiesOnlyItsPassword) {
    for (const QString& password : {QStringLiteral("abc"), QStringLiteral("s3 ç@!x"),
                                    QStringLiteral("12345678"), QStringLiteral("Dragão😀")}) {
        SCOPED_TRACE(password.toStdString());
        const QString first = password::BcryptHash(password),
                      second = password::BcryptHash(password);
        EXPECT_TRUE(password::IsBcryptHash(first)) << first.toStdString();
        EXPECT_TRUE(first.startsWith(QStringLiteral("$2a$12$")));
        EXPECT_NE(first, second);
        EXPECT_TRUE(Verifies(password, first));
        EXPECT_TRUE(Verifies(password, second));
        EXPECT_FALSE(Verifies(password + QStringLiteral("x"), first));
        EXPECT_FALSE(first.contains(password));
        // The server stores a hash that came as $2b$ under $2a$: the same hash of the same text.
        QString asB = first;
        asB.replace(0, 4, QStringLiteral("$2b$"));
        EXPECT_TRUE(password::IsBcryptHash(asB));
        EXPECT_EQ(Crypt(password, asB.toLatin1()).mid(4), asB.toLatin1().mid(4));
    }
}

TEST(PasswordHash, OnlyTheServersShapeCountsAsAHash) {
    const QString good = password::BcryptHash(QStringLiteral("abc"));
    QString otherPrefix = good, otherCost = good;
    otherPrefix.replace(0, 4, QStringLiteral("$2y$"));
    otherCost.replace(4, 2, QStringLiteral("10"));
    for (const QString& text :
         {QString(), QStringLiteral("abc"), otherPrefix, otherCost, good.chopped(1),
          good + QStringLiteral("x"), good.chopped(1) + QStringLiteral("-")})
        EXPECT_FALSE(password::IsBcryptHash(text)) << text.toStdString();
}

} // namespace
