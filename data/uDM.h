#pragma once

#include "platform/core/Classes.h"
#include "platform/db/DBTables.h"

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
