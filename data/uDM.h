#pragma once

#include "platform/core/Classes.h"
#include "platform/db/DBTables.h"

#include <initializer_list>
#include <memory>

// The data module: the one place where the interface to the database server is fixed.
class Tdmbd2 : public TDataModule {
    Q_OBJECT
public:
    // withFichaPsico: Quelbrin never registers inmates and builds its module without
    // spCadFichaPsico.
    explicit Tdmbd2(QObject* owner = nullptr, bool withFichaPsico = true);

    TDatabase* dm;
    TQuery* qinsereResp;
    TQuery* qinsereLocaliz;
    TStoredProc* spCadCela;
    TStoredProc* spCadLogin;
    TStoredProc* spCadLocaliz;
    TStoredProc* spCadSetor;
    TStoredProc* spCadDetento;
    TQuery* qinsereCela;
    TStoredProc* spCadFichaPsico; // null in Quelbrin
};

extern Tdmbd2* dmbd2;

// The server side's own functions and settings that the programs' statements use.
namespace serverside {

// The SQL expression that gives the server side's version (ServerSideVersion, data/
// ServerVersion.h), for a statement that asks something else too: ostravel.versao(), read only
// where the catalog has it.
QString VersionExpression();
// set_config of statement_timeout to `seconds`, for the session or the transaction only.
QString StatementLimitSetting(int seconds, bool transactionOnly);

} // namespace serverside

// What a registration (data/Registration.h) sends besides its own calls, over its connection:
// fixed here with the module's components, where the interface to the server is.
namespace registration {

// The setting the registration's calls read its id from (the server's id_cadastro()).
inline const QString kIdSetting = QStringLiteral("ostravel.id_cadastro");

// The transaction's first statement: in one exchange, the server side's version (as
// serverside::VersionExpression reads it, for RefuseOlderServerSide), the statement limit for the
// transaction (`statementLimitSeconds`) and the registration id its calls store
// (set_config(SETTING_NAME, NEW_VALUE, IS_LOCAL)). ExecFunction gives the version.
std::unique_ptr<TStoredProc> NewOpening(TDatabase& database, int statementLimitSeconds,
                                        const QString& id);

// What a click's calls register, as the server records it with the registration's id: the kind
// ("localizacao", "setor", "cela", "usuario", "detento") and the key's value as text (the
// number, the login, the RG), from the first call that names one (an inmate's record names
// none: its inmate does). No kind when no call is one of the module's registrations.
struct Registered {
    QString kind;
    QString key;
};
Registered WhatIsRegistered(std::initializer_list<TStoredProc*> calls);

// The question, on a new connection, whether the registration `id`, which registers `what`, is
// stored: cadastro_gravado(ID, TIPO, CHAVE). ExecFunction gives true, false (also when the id
// holds another registration), or NULL when the server cannot tell.
std::unique_ptr<TStoredProc> NewResolution(TDatabase& database, const QString& id,
                                           const Registered& what);

} // namespace registration
