// One client of the load test: registers through the data module, as the forms do (a new
// connection for each call; an inmate's record and the inmate in one transaction), 100 of each
// kind in turn, and prints one line per attempt, flushed:
//   ok|refused KIND KEY TAG SQLSTATE [MESSAGE]
// TAG is unique to the attempt and is what the server stores beside the key (a name, the
// capacity of a cell), so the test can tell which attempt's row the server holds.
//
// load_client GROUP RANK        clients of one GROUP register the same keys at the same time;
//                               every tenth attempt repeats the key before it (a duplicate of
//                               its own). It starts on a line (or the end) of its standard input.
// An attempt that fails for want of the server is tried again, as a new attempt, after 200 ms (at
// most 100 times).
#include "data/uDM.h"
#include "platform/db/DBTables.h"

#include <QDate>
#include <QThread>

#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

int client = 0;  // GROUP * 4 + RANK
int attempt = 0; // of this client

QString Tag() {
    return u"c%1a%2"_qs.arg(client).arg(attempt);
}

void Print(const char* result, const char* kind, const QString& key, const QString& tag,
           const QString& state, const QString& message = {}) {
    std::printf("%s %s %s %s %s %s\n", result, kind, qPrintable(key), qPrintable(tag),
                qPrintable(state.isEmpty() ? u"-"_qs : state), qPrintable(message.simplified()));
    std::fflush(stdout);
}

// psqlODBC reports a connection lost under a statement as 08S01, or as HY000 when it is
// noticed while preparing one; a server that is starting refuses with 57P03.
bool ServerAway(const QString& state) {
    return state.startsWith(u"08"_qs) || state.startsWith(u"57P"_qs) || state == u"HY000"_qs;
}

// Runs one registration until it is answered by the server (stored or refused).
void Attempt(const char* kind, const QString& key,
             const std::function<void(const QString& tag)>& registration) {
    for (int tries = 0;; ++tries) {
        ++attempt;
        const QString tag = Tag();
        try {
            registration(tag);
            Print("ok", kind, key, tag, {});
            return;
        } catch (const EDBEngineError& e) {
            Print("refused", kind, key, tag, e.SqlState(), e.Message());
            if (!ServerAway(e.SqlState()) || tries == 100)
                return;
            QThread::msleep(200);
        }
    }
}

// Assigns each value by its kind, as the form does: text, integer, float, date, NULL.
void Assign(TStoredProc& sp, const std::vector<TParam::Value>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        TParam& p = sp.Param(int(i));
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QString>)
                    p.SetAsString(v);
                else if constexpr (std::is_same_v<T, int>)
                    p.SetAsInteger(v);
                else if constexpr (std::is_same_v<T, double>)
                    p.SetAsFloat(v);
                else if constexpr (std::is_same_v<T, TDateTime>)
                    p.SetAsDateTime(v);
                else
                    p.Clear();
            },
            values[i]);
    }
}

// The record carries the tag as its observations, the inmate as its name: the test checks that
// the server linked each record to the inmate registered with it.
void Inmate(Tdmbd2& m, const QString& rg, const QString& tag, int cell) {
    const QString n = u"N"_qs;
    Assign(*m.spCadFichaPsico, {u"Médio"_qs, u"Solteiro"_qs, tag, u"Família"_qs});
    Assign(*m.spCadDetento, {rg,
                             tag,
                             n,
                             n,
                             TDateTime::FromDate(QDate(1990, 5, 17)),
                             n,
                             n,
                             n,
                             TDateTime::FromDate(QDate(2024, 1, 8)),
                             std::monostate{},
                             n,
                             n,
                             70.5,
                             1.75,
                             n,
                             n,
                             n,
                             n,
                             n,
                             1,
                             n,
                             n,
                             cell});
    engine::TransactionGuard both(*m.dm);
    m.spCadFichaPsico->ExecProc();
    m.spCadDetento->ExecProc();
    both.Commit();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: load_client GROUP RANK CELL\n", stderr);
        return 2;
    }
    const int group = std::stoi(argv[1]);
    client = group * 4 + std::stoi(argv[2]);
    const int cell = std::stoi(argv[3]);
    Tdmbd2 m;
    char go[8];
    if (std::fgets(go, sizeof go, stdin) == nullptr && !std::feof(stdin))
        return 1;
    for (int i = 0; i < 100; ++i) {
        const int n = group * 1000 + (i % 10 == 9 ? i - 1 : i);
        const QString number = QString::number(n);
        Attempt("location", number, [&](const QString& tag) {
            m.spCadLocaliz->Param(0).SetAsInteger(100000 + n);
            m.spCadLocaliz->Param(1).SetAsString(tag);
            m.spCadLocaliz->ExecProc();
        });
        Attempt("sector", number, [&](const QString& tag) {
            m.spCadSetor->Param(0).SetAsInteger(100000 + n);
            m.spCadSetor->Param(1).SetAsString(tag);
            m.spCadSetor->Param(2).SetAsInteger(1);
            m.spCadSetor->ExecProc();
        });
        Attempt("cell", number, [&](const QString&) {
            m.spCadCela->Param(0).SetAsInteger(100000 + n);
            // The capacity carries the tag: client * 100000 + attempt.
            m.spCadCela->Param(1).SetAsInteger(client * 100000 + attempt);
            m.spCadCela->Param(2).SetAsString(u"N"_qs);
            m.spCadCela->Param(3).SetAsString(u"4815162"_qs);
            m.spCadCela->Param(4).SetAsString(u"1"_qs);
            m.spCadCela->ExecProc();
        });
        // Ten logins per group, each tried ten times: a hash of cost 12 costs the server about
        // 0.2 s, and only a login's first, racing, attempts reach it.
        const QString login = u"u%1_%2"_qs.arg(group).arg(i / 10);
        Attempt("user", login, [&](const QString& tag) {
            m.spCadLogin->Param(0).SetAsString(login);
            m.spCadLogin->Param(1).SetAsString(tag);
            m.spCadLogin->Param(2).SetAsString(u"senha"_qs);
            m.spCadLogin->ExecProc();
        });
        const QString rg = u"I"_qs + QString::number(n);
        Attempt("inmate", rg, [&](const QString& tag) { Inmate(m, rg, tag, cell); });
    }
    return 0;
}
