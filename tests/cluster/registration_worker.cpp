// One workstation registering through the data module, as the location and inmate forms do: each
// registration opens its own connection (the module keeps none) and runs in one transaction with
// a registration id of its own (a new UUID, set as the forms set it), an inmate's two calls too.
// Prints one line per registration, flushed, for the test to compare with the server:
//   stored location <number>        stored inmate <rg>        failed <SQLSTATE> <message>
// With --ids first, each line also gives the id and the time it ended (milliseconds since the
// epoch):
//   stored location <number> <id> <ms>    stored inmate <rg> <id> <ms>
//   failed <id> <ms> <SQLSTATE> <message>
//
// With --road (after --ids), each registration goes the forms' road, registration::Run: its own
// opening statement and id, the settings' time limits, the resolution of a call in doubt; a
// registration whose outcome is not "stored" prints "failed" with the outcome's message.
//
// registration_worker [--ids [--road]] KEY CELL COUNT
//     COUNT registrations, locations and inmates in turn
// registration_worker [--ids [--road]] KEY CELL STOPFILE AFTER
//     until STOPFILE exists and AFTER more have been stored since then (at most 20,000 attempts)
// KEY: a number of this worker alone; locations get KEY*1000+i, inmates "W" + base 36 of the same.
// It starts on a line (or the end) of its standard input, so that many start at once.
#include "data/Registration.h"
#include "data/uDM.h"
#include "platform/db/DBTables.h"
#include "tests/common/PollingWait.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>
#include <string>

namespace {

void Print(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The registration id, in the transaction: set_config('ostravel.id_cadastro', id, true).
void SetId(TStoredProc& setId, const QString& id) {
    setId.Param(1).SetAsString(id);
    setId.ExecProc();
}

// The forms' road when `road` (`id` then becomes the id it made), else the calls in a
// transaction of the worker's own with `id`.
void Registered(Tdmbd2& m, TStoredProc& setId, QString& id, bool road,
                std::initializer_list<TStoredProc*> calls) {
    if (road) {
        registration::Run(*m.dm, calls, PollingWait(), &id);
        return;
    }
    engine::TransactionGuard transaction(*m.dm);
    SetId(setId, id);
    for (TStoredProc* call : calls)
        call->ExecProc();
    transaction.Commit();
}

void RegisterLocation(Tdmbd2& m, TStoredProc& setId, QString& id, bool road, int number) {
    m.spCadLocaliz->Param(0).SetAsInteger(number);
    m.spCadLocaliz->Param(1).SetAsString(u"Local "_qs + QString::number(number));
    Registered(m, setId, id, road, {m.spCadLocaliz});
}

// The record's observations carry the inmate's identity number: the test finds by them which
// record the server linked to which inmate.
void RegisterInmate(Tdmbd2& m, TStoredProc& setId, QString& id, bool road, const QString& rg,
                    int cell) {
    TStoredProc& ficha = *m.spCadFichaPsico;
    ficha.Param(0).SetAsString(u"Médio"_qs);
    ficha.Param(1).SetAsString(u"Solteiro"_qs);
    ficha.Param(2).SetAsString(rg);
    ficha.Param(3).SetAsString(u"Família visita"_qs);
    TStoredProc& d = *m.spCadDetento;
    const QStringList texts{rg, u"Nome "_qs + rg, u"Vulgo"_qs, u"M"_qs};
    for (int i = 0; i < texts.size(); ++i)
        d.Param(i).SetAsString(texts[i]);
    d.Param(4).SetAsDateTime(TDateTime::FromDate(QDate(1990, 5, 17)));
    for (int i : {5, 6, 7})
        d.Param(i).SetAsString(u"Texto"_qs);
    d.Param(8).SetAsDateTime(TDateTime::FromDate(QDate(2024, 1, 8)));
    d.Param(9).Clear();
    for (int i : {10, 11})
        d.Param(i).SetAsString(u"Texto"_qs);
    d.Param(12).SetAsFloat(71.5);
    d.Param(13).SetAsFloat(1.78);
    for (int i : {14, 15, 16, 17, 18})
        d.Param(i).SetAsString(u"N"_qs);
    d.Param(19).SetAsInteger(2);
    for (int i : {20, 21})
        d.Param(i).SetAsString(u"Nenhum"_qs);
    d.Param(22).SetAsInteger(cell);
    Registered(m, setId, id, road, {&ficha, &d});
}

} // namespace

int main(int argc, char** argv) {
    const bool ids = argc > 1 && std::string(argv[1]) == "--ids";
    if (ids) {
        --argc;
        ++argv;
    }
    const bool road = ids && argc > 1 && std::string(argv[1]) == "--road";
    if (road) {
        --argc;
        ++argv;
    }
    if (argc != 4 && argc != 5) {
        std::fputs("usage: registration_worker [--ids [--road]] KEY CELL COUNT | KEY CELL STOPFILE "
                   "AFTER\n",
                   stderr);
        return 2;
    }
    const int key = std::stoi(argv[1]);
    const int cell = std::stoi(argv[2]);
    const bool untilStop = argc == 5;
    const int count = untilStop ? 20000 : std::stoi(argv[3]);
    const QString stopFile = untilStop ? QString::fromLocal8Bit(argv[3]) : QString();
    const int after = untilStop ? std::stoi(argv[4]) : 0;

    Tdmbd2 m;
    TStoredProc setId(nullptr, u"idCadastro"_qs);
    setId.Database = m.dm;
    setId.StoredProcName = u"set_config"_qs;
    setId.AddParam(u"setting_name"_qs, ftString).SetAsString(u"ostravel.id_cadastro"_qs);
    setId.AddParam(u"new_value"_qs, ftString);
    setId.AddParam(u"is_local"_qs, ftString).SetAsString(u"true"_qs);
    char go[8];
    if (std::fgets(go, sizeof go, stdin) == nullptr && !std::feof(stdin))
        return 1;
    int storedSinceStop = -1; // counting starts once the stop file is seen
    for (int i = 0; i < count; ++i) {
        if (untilStop && storedSinceStop < 0 && QFileInfo::exists(stopFile))
            storedSinceStop = 0;
        if (storedSinceStop >= after)
            break;
        const int number = key * 1000 + i;
        const QString rg = u"W"_qs + QString::number(number, 36).toUpper();
        QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // With --ids, the id and the time the attempt ended.
        const auto tag = [&] {
            return ids ? id + u' ' + QString::number(QDateTime::currentMSecsSinceEpoch())
                       : QString();
        };
        try {
            if (i % 2 == 0) {
                RegisterLocation(m, setId, id, road, number);
                Print((u"stored location "_qs + QString::number(number) + u' ' + tag()).trimmed());
            } else {
                RegisterInmate(m, setId, id, road, rg, cell);
                Print((u"stored inmate "_qs + rg + u' ' + tag()).trimmed());
            }
            if (storedSinceStop >= 0)
                ++storedSinceStop;
        } catch (const EDBEngineError& e) {
            Print(u"failed "_qs + (ids ? tag() + u' ' : QString()) + e.SqlState() + u' ' +
                  e.Message().simplified());
        }
    }
    return 0;
}
