// One workstation registering through the data module, as the location and inmate forms do: each
// registration opens its own connection (the module keeps none), an inmate's two calls run in one
// transaction. Prints one line per registration, flushed, for the test to compare with the server:
//   stored location <number>        stored inmate <rg>        failed <SQLSTATE> <message>
//
// registration_worker KEY CELL COUNT              COUNT registrations, locations and inmates in
// turn registration_worker KEY CELL STOPFILE AFTER     until STOPFILE exists and AFTER more have
// been
//                                                 stored since then (at most 20,000 attempts)
// KEY: a number of this worker alone; locations get KEY*1000+i, inmates "W" + base 36 of the same.
// It starts on a line (or the end) of its standard input, so that many start at once.
#include "data/uDM.h"
#include "platform/db/DBTables.h"

#include <QDate>
#include <QFileInfo>

#include <cstdio>
#include <string>

namespace {

void Print(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void RegisterLocation(Tdmbd2& m, int number) {
    m.spCadLocaliz->Param(0).SetAsInteger(number);
    m.spCadLocaliz->Param(1).SetAsString(u"Local "_qs + QString::number(number));
    m.spCadLocaliz->ExecProc();
}

// The record's observations carry the inmate's identity number: the test finds by them which
// record the server linked to which inmate.
void RegisterInmate(Tdmbd2& m, const QString& rg, int cell) {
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
    TransactionGuard transaction(*m.dm);
    ficha.ExecProc();
    d.ExecProc();
    transaction.Commit();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fputs("usage: registration_worker KEY CELL COUNT | KEY CELL STOPFILE AFTER\n", stderr);
        return 2;
    }
    const int key = std::stoi(argv[1]);
    const int cell = std::stoi(argv[2]);
    const bool untilStop = argc == 5;
    const int count = untilStop ? 20000 : std::stoi(argv[3]);
    const QString stopFile = untilStop ? QString::fromLocal8Bit(argv[3]) : QString();
    const int after = untilStop ? std::stoi(argv[4]) : 0;

    Tdmbd2 m;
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
        try {
            if (i % 2 == 0) {
                RegisterLocation(m, number);
                Print(u"stored location "_qs + QString::number(number));
            } else {
                RegisterInmate(m, rg, cell);
                Print(u"stored inmate "_qs + rg);
            }
            if (storedSinceStop >= 0)
                ++storedSinceStop;
        } catch (const EDBEngineError& e) {
            Print(u"failed "_qs + e.SqlState() + u' ' + e.Message().simplified());
        }
    }
    return 0;
}
