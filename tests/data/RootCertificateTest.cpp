#include "data/RootCertificate.h"
#include "data/Refusal.h"
#include "data/uDM.h"
#include "tests/common/QtPrinters.h"
#include "tests/data/EnvGuard.h"
#include "tests/data/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QFile::Permissions kEveryone =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
const QByteArray kCertificate = "-----BEGIN CERTIFICATE-----\n"
                                "MIIBszCCAVmgAwIBAgIUQ2VydGlmaWNhdGUgb2YgYSB0ZXN0MAoGCCqGSM49BAMC\n"
                                "-----END CERTIFICATE-----\n";

class RootCertificate : public ::testing::Test {
protected:
    QTemporaryDir dir;
    EnvGuard user{"ODBCINI", dir.filePath(u"user/odbc.ini"_qs).toUtf8()};
    EnvGuard system{"ODBCSYSINI", dir.filePath(u"etc"_qs).toUtf8()};
    EnvGuard config{"OSTRAVEL_CONFIG", std::nullopt};
    EnvGuard password{"OSTRAVEL_DB_PASSWORD", QByteArray("abc")};
    EnvGuard home{"XDG_CONFIG_HOME", dir.filePath(u"home"_qs).toUtf8()};
    EnvGuard xdg{"XDG_CONFIG_DIRS", dir.filePath(u"etc-xdg"_qs).toUtf8()};

    // The data source as ostravel-dsn writes it with --sslrootcert, in FILE (user or system).
    void DataSource(const QString& file, const QString& pqopt) {
        WriteFile(file,
                  ("[varzelia_odbc_dbgrad]\nDriver = PostgreSQL Unicode\nServername = " +
                   dir.filePath(u"no-server"_qs) + "\nSSLMode = verify-full\npqopt = " + pqopt +
                   "\n")
                      .toUtf8(),
                  kEveryone);
    }
};

// The user's data source wins over the system's, whole: without a pqopt it names no root.
TEST_F(RootCertificate, TheFileIsTakenFromTheDataSourceThatUnixOdbcReads) {
    const QString userIni = dir.filePath(u"user/odbc.ini"_qs);
    const QString systemIni = dir.filePath(u"etc/odbc.ini"_qs);
    DataSource(systemIni, u"sslrootcert=/etc/ostravel/root.crt"_qs);
    EXPECT_EQ(settings::DataSourceRootCertificate(u"varzelia_odbc_dbgrad"_qs),
              u"/etc/ostravel/root.crt"_qs);
    DataSource(userIni, u"host=db1,db2 port=5432,5432 target_session_attrs=read-write "
                        u"sslrootcert=/home/ana/root.crt"_qs);
    EXPECT_EQ(settings::DataSourceRootCertificate(u"varzelia_odbc_dbgrad"_qs),
              u"/home/ana/root.crt"_qs);
    WriteFile(userIni, "[varzelia_odbc_dbgrad]\nServername = db1\n", kEveryone);
    EXPECT_EQ(settings::DataSourceRootCertificate(u"varzelia_odbc_dbgrad"_qs), QString());
    WriteFile(userIni, "[other]\npqopt = sslrootcert=/x\n", kEveryone);
    EXPECT_EQ(settings::DataSourceRootCertificate(u"varzelia_odbc_dbgrad"_qs),
              u"/etc/ostravel/root.crt"_qs);
}

// A root the clerk's user cannot use fails the connect before the driver is asked, with the
// file named in the log's text and a Portuguese reason for the clerk.
TEST_F(RootCertificate, ARootThatCannotBeUsedIsRefusedBeforeConnectingWithItsReason) {
    struct Case {
        const char* what;
        QString file;
        QString message;     // part of the log's text
        QString clerkReason; // what the clerk reads
    };
    const QString key =
        WriteFile(dir.filePath(u"root.key"_qs),
                  "-----BEGIN PRIVATE KEY-----\nMIIEvQ==\n-----END PRIVATE KEY-----\n",
                  QFile::ReadOwner | QFile::WriteOwner);
    const QString missing = dir.filePath(u"none.crt"_qs);
    std::vector<Case> cases = {
        {"a file that is not there", missing, u" does not exist"_qs,
         u"O certificado raiz do servidor (%1) não existe nesta estação: peça ao administrador "
         u"que o instale."_qs.arg(missing)},
        {"a key, not a certificate", key, u" holds no certificate"_qs,
         u"O arquivo %1, indicado como certificado raiz do servidor, não é um certificado: peça "
         u"ao administrador que instale o certificado raiz."_qs.arg(key)},
        {"a folder", dir.path(), u" cannot be read by "_qs,
         u"O certificado raiz do servidor (%1) não pode ser lido nesta estação: peça ao "
         u"administrador que o instale legível por todos os usuários."_qs.arg(dir.path())},
    };
    // Root reads every file: a file of mode 000 is unreadable only to another user (the
    // package's tests meet that one as the user nobody).
    if (geteuid() != 0) {
        const QString closed = WriteFile(dir.filePath(u"closed.crt"_qs), kCertificate, {});
        cases.push_back(
            {"a certificate this user may not read", closed,
             u"(Permission denied, mode 0, owner "_qs,
             u"O certificado raiz do servidor (%1) não pode ser lido nesta estação: "
             u"peça ao administrador que o instale legível por todos os usuários."_qs.arg(closed)});
    }
    for (const Case& c : cases) {
        DataSource(dir.filePath(u"etc/odbc.ini"_qs), u"sslrootcert="_qs + c.file);
        Tdmbd2 module(nullptr, false);
        try {
            module.dm->Open();
            ADD_FAILURE() << c.what << ": connected";
        } catch (const EDBEngineError& e) {
            EXPECT_EQ(e.SqlState(), u"08001"_qs) << c.what;
            EXPECT_TRUE(e.Message().startsWith(u"The root certificate "_qs + c.file +
                                               u" that the data source varzelia_odbc_dbgrad "
                                               u"names (sslrootcert)"_qs))
                << c.what << ": " << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.message))
                << c.what << ": " << e.Message().toStdString();
            EXPECT_EQ(registration::ClerkReason(e), c.clerkReason) << c.what;
        }
    }
}

TEST_F(RootCertificate, AReadableCertificatePassesAndNoRootNamedIsNotChecked) {
    const QString root = WriteFile(dir.filePath(u"root.crt"_qs), kCertificate, kEveryone);
    DataSource(dir.filePath(u"etc/odbc.ini"_qs), u"sslrootcert="_qs + root);
    EXPECT_NO_THROW(settings::CheckRootCertificate(u"varzelia_odbc_dbgrad"_qs));
    EXPECT_NO_THROW(settings::CheckRootCertificate(u"another_source"_qs));
}

} // namespace
