#include "data/uDM.h"

#include "data/ConnectionSettings.h"
#include "data/Identifier.h"
#include "data/PasswordHash.h"
#include "data/Refusal.h"
#include "data/RootCertificate.h"
#include "data/ServerVersion.h"

// The constructor does not assign this, so creating a module is not enough to make it non-null.
Tdmbd2* dmbd2 = nullptr;

namespace {

// Shared by dm and every component made below, which could not find dm by name if the two texts
// differed.
const QString kDatabaseName = QStringLiteral("Ostravel");
constexpr qsizetype kPasswordMaxLength = 8; // characters, as the user form takes them

// The component must end up a child of owner, because the constructor's last loop finds it through
// children().
TQuery* NewQuery(QObject* owner, const char* name, const char* sql) {
    auto* q = new TQuery(owner, QString::fromLatin1(name));
    q->DatabaseName = kDatabaseName;
    q->SQL = QStringList{QString::fromLatin1(sql)};
    return q;
}

struct ParamDecl {
    const char* name;
    TFieldType type;
};

// A text goes in normalisation form C, as the server stores it (a letter typed with a combining
// accent is the precomposed one); other values as assigned.
TParam::Value InFormC(const TParam& p) {
    if (const QString* text = std::get_if<QString>(&p.GetValue()))
        return text->normalized(QString::NormalizationForm_C);
    return p.GetValue();
}

// A login or an RG in form C, refused here as the server would refuse it by the identifiers'
// rule, with its message: only where the server comes to that rule (a text that is not empty,
// without a blank at either end, within its length).
TParam::Value CheckedIdentifier(const TParam& p, const QString& field, qsizetype maxLength) {
    const TParam::Value value = InFormC(p);
    const QString* text = std::get_if<QString>(&value);
    if (!text || text->isEmpty() || text->front().isSpace() || text->back().isSpace() ||
        text->toUcs4().size() > maxLength)
        return value;
    const QString refused = identifier::RefusedCharacter(*text);
    if (!refused.isEmpty()) {
        const QString rule = u"%1 não pode conter %2."_qs.arg(field, refused);
        throw registration::MakeRefusal(rule, QStringLiteral("23514"), rule, p.Name());
    }
    return value;
}

TStoredProc* NewProc(QObject* owner, const char* name, const char* procedure,
                     std::initializer_list<ParamDecl> params) {
    auto* sp = new TStoredProc(owner, QString::fromLatin1(name));
    sp->ValueToSend = InFormC;
    sp->DatabaseName = kDatabaseName;
    sp->StoredProcName = QString::fromLatin1(procedure);
    for (const ParamDecl& p : params)
        sp->AddParam(QString::fromLatin1(p.name), p.type, ptInput);
    return sp;
}

// Puts the value after the "KEY=" of the line that starts with it.
void SetParamLine(QStringList& params, const QString& key, const QString& value) {
    // By reference, so that the assignment changes the list itself: "USER NAME=ulmar42" with the
    // value "ana" becomes "USER NAME=ana". Including the '=' in the match keeps a longer key with
    // the same beginning from being taken.
    for (QString& line : params) {
        if (line.startsWith(key + u'=', Qt::CaseInsensitive)) {
            line = key + u'=' + value;
            return;
        }
    }
    // A key not yet present is added once; the next connection then finds and replaces it.
    params << key + u'=' + value;
}

} // namespace

Tdmbd2::Tdmbd2(QObject* owner, bool withFichaPsico) : TDataModule(owner) {
    setObjectName(QStringLiteral("dmbd2"));

    dm = new TDatabase(this, QStringLiteral("dm"));
    dm->AliasName = QStringLiteral("varzelia_odbc_dbgrad");
    dm->DatabaseName = kDatabaseName;
    dm->KeepConnection = false;
    dm->LoginPrompt = false;
    dm->SessionName = QStringLiteral("Default");
    dm->Params = QStringList{
        QStringLiteral("DATABASE NAME="),
        QStringLiteral("USER NAME=ulmar42"),
        QStringLiteral("ODBC DSN=varzelia_odbc_dbgrad"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("SQLQRYMODE="),
        QStringLiteral("LANGDRIVER="),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=64"),
        QStringLiteral("PASSWORD="),
    };
    // The settings are read when a connection is made, never at start-up.
    dm->BeforeConnect = [](TDatabase& db) {
        const settings::ConnectionSettings s = settings::LoadConnectionSettings();
        SetParamLine(db.Params, QStringLiteral("USER NAME"), s.userName);
        SetParamLine(db.Params, QStringLiteral("PASSWORD"), s.password);
        db.LoginTimeout = s.loginTimeout;
        db.StatementTimeout = s.statementTimeout;
        db.ConnectFailureNote = s.missingPassword;
        settings::CheckRootCertificate(db.AliasName);
    };
    // A server side older than these programs refuses every use with both versions named; the
    // statement that asks also sets the statement limit (no SET of the driver's own).
    dm->StatementTimeoutInSql = true;
    serverside::CheckServerVersionOnEachConnection(*dm);

    qinsereResp = NewQuery(this, "qinsereResp", "select rg from funcionario");
    qinsereLocaliz = NewQuery(this, "qinsereLocaliz", "select numlocaliz from localizacao");
    spCadCela = NewProc(this, "spCadCela", "SPCADCELA",
                        {{"NUMCELAP", ftInteger},
                         {"CAPACIDADEP", ftInteger},
                         {"EHESPECIALP", ftString},
                         {"RGRESPONSAVELP", ftString},
                         {"LOCALIZACAOP", ftInteger}});
    spCadLogin = NewProc(this, "spCadLogin", "SPLOGIN",
                         {{"LOGIN", ftString}, {"NOME", ftString}, {"PASS", ftString}});
    // The password leaves the workstation only as its bcrypt hash. An empty one goes as it is, for
    // the server to refuse it as missing; its length, which the server can no longer see, is
    // refused here with the server's rule and message.
    spCadLogin->ValueToSend = [](const TParam& p) -> TParam::Value {
        if (p.Name() == u"LOGIN")
            return CheckedIdentifier(p, u"O login do usuário"_qs, 50);
        const QString* text = std::get_if<QString>(&p.GetValue());
        if (p.Name() != u"PASS")
            return InFormC(p);
        if (!text || text->isEmpty())
            return p.GetValue();
        if (text->toUcs4().size() > kPasswordMaxLength) {
            const QString rule = QStringLiteral("A senha deve ter no máximo 8 caracteres.");
            throw registration::MakeRefusal(rule, QStringLiteral("23514"), rule, p.Name());
        }
        return password::BcryptHash(*text);
    };
    spCadLocaliz = NewProc(this, "spCadLocaliz", "SPCADLOCALIZACAO",
                           {{"NUMLOCALIZP", ftInteger}, {"NOMELOCALIZP", ftString}});
    spCadSetor =
        NewProc(this, "spCadSetor", "SPCADSETOR",
                {{"NUMSETORP", ftInteger}, {"NOMEP", ftString}, {"NUMLOCALIZP", ftString}});
    spCadDetento = NewProc(this, "spCadDetento", "SPCADDETENTO",
                           {{"RGP", ftString},
                            {"NOMEP", ftMemo},
                            {"VULGOP", ftString},
                            {"SEXOP", ftString},
                            {"DAT_NASCP", ftDateTime},
                            {"NATURALIDADEP", ftString},
                            {"NOME_PAIP", ftString},
                            {"NOME_MAEP", ftString},
                            {"DAT_ENTRADAP", ftDateTime},
                            {"DAT_SAIDAP", ftDateTime},
                            {"RESPONSAVELP", ftString},
                            {"CONDENACAOP", ftString},
                            {"PESOP", ftFloat},
                            {"ALTURAP", ftFloat},
                            {"CORP", ftString},
                            {"TATUAGEMP", ftString},
                            {"OLHOSP", ftString},
                            {"CABELOSP", ftString},
                            {"ULTOCUPACAOP", ftString},
                            {"GRAUPERICULOSIDADEP", ftInteger},
                            {"SINALCARACP", ftString},
                            {"DEFICIENCIAP", ftString},
                            {"NUMCELAP", ftInteger}});
    spCadDetento->ValueToSend = [](const TParam& p) {
        return p.Name() == u"RGP" ? CheckedIdentifier(p, u"O RG do detento"_qs, 7) : InFormC(p);
    };
    qinsereCela = NewQuery(this, "qinsereCela", "select numcela from cela");
    spCadFichaPsico = withFichaPsico ? NewProc(this, "spCadFichaPsico", "SPCADFICHAPSICO",
                                               {{"ESCOLARIDADEP", ftString},
                                                {"ESTADOCIVILP", ftString},
                                                {"OBS_MEDICASP", ftString},
                                                {"RELACSP", ftString}})
                                     : nullptr;
    // Every query and procedure runs over dm; the name alone would find it too.
    for (QObject* child : children()) {
        if (auto* q = qobject_cast<TQuery*>(child))
            q->Database = dm;
        else if (auto* sp = qobject_cast<TStoredProc*>(child))
            sp->Database = dm;
    }
}

namespace serverside {

QString VersionExpression() {
    // A 1.0 server side has no versao(): naming it would fail the statement (42883). The call
    // goes through query_to_xml only where the catalog has the function. Without the schema, or
    // its rights, the login is no login of the programs: no version (the calls fail on their own).
    return QStringLiteral(
        "case when to_regnamespace('ostravel') is null "
        "or not has_schema_privilege('ostravel', 'USAGE') then null "
        "when to_regprocedure('ostravel.versao()') is null then '1.0' "
        "else (xpath('/row/v/text()', query_to_xml('select ostravel.versao() as v', false, true, "
        "'')))[1]::text end");
}

QString StatementLimitSetting(int seconds, bool transactionOnly) {
    // The number is ours (whole seconds, checked when the settings were read), not outside text.
    return u"set_config('statement_timeout', '%1s', %2)"_qs.arg(seconds).arg(
        transactionOnly ? u"true"_qs : u"false"_qs);
}

} // namespace serverside

namespace registration {

std::unique_ptr<TStoredProc> NewOpening(TDatabase& database, int statementLimitSeconds,
                                        const QString& id) {
    auto sp = std::make_unique<TStoredProc>(nullptr, QStringLiteral("abertura"));
    sp->Database = &database;
    sp->StoredProcName = QStringLiteral("SET_CONFIG");
    sp->SqlText = u"select %1, %2, set_config(?, ?, ?)"_qs.arg(
        serverside::VersionExpression(),
        serverside::StatementLimitSetting(statementLimitSeconds, true));
    sp->AddParam(QStringLiteral("SETTING_NAME"), ftString).SetAsString(kIdSetting);
    sp->AddParam(QStringLiteral("NEW_VALUE"), ftString).SetAsString(id);
    sp->AddParam(QStringLiteral("IS_LOCAL"), ftString).SetAsString(QStringLiteral("true"));
    return sp;
}

Registered WhatIsRegistered(std::initializer_list<TStoredProc*> calls) {
    // The procedure, the kind its server function records, and the parameter of its key.
    struct Kind {
        const char* procedure;
        const char* kind;
        const char* key;
    };
    static const Kind kKinds[] = {
        {"SPCADLOCALIZACAO", "localizacao", "NUMLOCALIZP"},
        {"SPCADSETOR", "setor", "NUMSETORP"},
        {"SPCADCELA", "cela", "NUMCELAP"},
        {"SPLOGIN", "usuario", "LOGIN"},
        {"SPCADDETENTO", "detento", "RGP"},
    };
    for (TStoredProc* call : calls) {
        for (const Kind& k : kKinds) {
            if (call->StoredProcName.compare(QLatin1String(k.procedure), Qt::CaseInsensitive) != 0)
                continue;
            // The key as the server writes its column's value as text: an integer in decimal, a
            // text as sent, in form C (the resolution sends it the same way, so the driver treats
            // both alike).
            const TParam& key = call->ParamByName(QLatin1String(k.key));
            const TParam::Value v = InFormC(key);
            if (const int* n = std::get_if<int>(&v))
                return {QLatin1String(k.kind), QString::number(*n)};
            if (const QString* t = std::get_if<QString>(&v))
                return {QLatin1String(k.kind), *t};
            return {QLatin1String(k.kind), QString()}; // no key: the server refuses the call
        }
    }
    return {};
}

std::unique_ptr<TStoredProc> NewResolution(TDatabase& database, const QString& id,
                                           const Registered& what) {
    auto sp = std::make_unique<TStoredProc>(nullptr, QStringLiteral("resolucao"));
    sp->Database = &database;
    sp->StoredProcName = QStringLiteral("CADASTRO_GRAVADO");
    sp->AddParam(QStringLiteral("ID"), ftString).SetAsString(id);
    sp->AddParam(QStringLiteral("TIPO"), ftString).SetAsString(what.kind);
    sp->AddParam(QStringLiteral("CHAVE"), ftString).SetAsString(what.key);
    return sp;
}

} // namespace registration
