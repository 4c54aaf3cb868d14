#include "data/RootCertificate.h"

#include "data/Refusal.h"
#include "data/SettingsPlatform.h"
#include "platform/db/EngineError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace settings {

namespace {

// The value of KEY in the section DATASOURCE of an odbc.ini file, if the file has that section.
std::optional<QString> IniValue(const QString& path, const QString& dataSource,
                                const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&file);
    bool inSection = false, found = false;
    QString value;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inSection =
                line.mid(1, line.size() - 2).trimmed().compare(dataSource, Qt::CaseInsensitive) ==
                0;
            found = found || inSection;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            value = line.mid(eq + 1).trimmed();
    }
    if (!found)
        return std::nullopt;
    return value;
}

[[noreturn]] void Refuse(const QString& message, const QString& clerkReason) {
    throw registration::MakeRefusal(message, QStringLiteral("08001"), clerkReason, QString());
}

} // namespace

QString DataSourceRootCertificate(const QString& dataSource) {
    const QString user = qEnvironmentVariableIsSet("ODBCINI")
                             ? qEnvironmentVariable("ODBCINI")
                             : QDir::home().filePath(u".odbc.ini"_qs);
    const QString system =
        QDir(qEnvironmentVariable("ODBCSYSINI", u"/etc"_qs)).filePath(u"odbc.ini"_qs);
    for (const QString& path : {user, system}) {
        if (const std::optional<QString> pqopt = IniValue(path, dataSource, u"pqopt"_qs)) {
            static const QRegularExpression rootCert(uR"((?:^|\s)sslrootcert\s*=\s*(\S+))"_qs);
            return rootCert.match(*pqopt).captured(1);
        }
    }
    return {};
}

void CheckRootCertificate(const QString& dataSource) {
    const QString path = DataSourceRootCertificate(dataSource);
    if (path.isEmpty())
        return;
    const QString named =
        u"The root certificate %1 that the data source %2 names (sslrootcert)"_qs.arg(path,
                                                                                      dataSource);
    const QFileInfo info(path);
    if (!info.exists())
        Refuse(named + u" does not exist: copy the root certificate there"_qs,
               u"O certificado raiz do servidor (%1) não existe nesta estação: peça ao "
               u"administrador que o instale."_qs.arg(path));
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        Refuse(named +
                   u" cannot be read by %1 (%2, mode %3, owner %4): install it readable by every "
                   u"user, with install -m 644 root.crt %5"_qs.arg(
                       CurrentUserName(), info.isFile() ? file.errorString() : u"not a file"_qs,
                       u"0"_qs + QString::number(FileMode(path), 8), info.owner(), path),
               u"O certificado raiz do servidor (%1) não pode ser lido nesta estação: peça ao "
               u"administrador que o instale legível por todos os usuários."_qs.arg(path));
    // A PEM certificate, as libpq reads a root: a key or a request would fail the connect too.
    static const QRegularExpression pem(
        uR"(-----BEGIN CERTIFICATE-----\s*[A-Za-z0-9+/=\s]+-----END CERTIFICATE-----)"_qs);
    if (!pem.match(QString::fromLatin1(file.read(1 << 20))).hasMatch())
        Refuse(named + u" holds no certificate (no PEM block \"BEGIN CERTIFICATE\"): give it the "
                       u"root certificate that signed the server's (root.crt, not a key)"_qs,
               u"O arquivo %1, indicado como certificado raiz do servidor, não é um certificado: "
               u"peça ao administrador que instale o certificado raiz."_qs.arg(path));
}

} // namespace settings
