// bench_clients: the command-line halves of scripts/bench's figures. Needs ODBCINI and
// OSTRAVEL_CONFIG as `scripts/devdb env DIR` prints them.
//
//   call [ours|raw|same|user] ROUNDS BASE
//                          connect, one spcadlocalizacao call, disconnect, ROUNDS times (numbers
//                          from BASE): by hand (raw, the default) or as the location form does
//                          (ours: RunRegistration over the data module, its thread, transaction
//                          and registration id); same: by hand, with the statements the
//                          programs send (the version check, the transaction with the id);
//                          user: a user registered as the user form does (login
//                          benchuserNUMBER, the password's bcrypt hash computed on the way).
//                          Prints the median ms. A connect and disconnect before the rounds,
//                          not timed, loads the driver, as in a program that has connected
//                          before.
//   paced BASE             as call, one registration (numbers from BASE) for each line read
//                          on standard input, on the road the line names (ours, raw or same),
//                          its ms printed at once: a process that stays, as the program does,
//                          for a figure that pairs it with the program round by round.
//   hash ROUNDS            the median ms of one password's bcrypt hash, as the user form
//                          computes it.
//   register ours|raw|same START_MS SECONDS BASE TAG
//                          from the wall-clock time START_MS (ms since the epoch) on, registers
//                          locations BASE, BASE+1, ... named TAG for SECONDS, each a connect, a
//                          call and a disconnect: as the location form does (ours), by hand
//                          (raw) or by hand with the same statements as ours (same). Prints
//                          "STORED FAILED".
#include "bench/RawOdbc.h"
#include "data/PasswordHash.h"
#include "data/uDM.h"
#include "forms/Registration.h"
#include "platform/db/DBTables.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// One registration of a location as the location form makes it.
void RegisterLocation(Tdmbd2& module, int number, const QString& name) {
    TStoredProc& sp = *module.spCadLocaliz;
    sp.Param(0).SetAsInteger(number);
    sp.Param(1).SetAsString(name);
    forms::RunRegistration(*module.dm, {&sp});
}

// One registration of a user as the user form makes it.
void RegisterUser(Tdmbd2& module, int number) {
    TStoredProc& sp = *module.spCadLogin;
    sp.Param(0).SetAsString(u"benchuser%1"_qs.arg(number));
    sp.Param(1).SetAsString(QStringLiteral("Usuária do banco"));
    sp.Param(2).SetAsString(QStringLiteral("Ab#12345"));
    forms::RunRegistration(*module.dm, {&sp});
}

enum class Road { Raw, Same, Ours, User };

Road RoadNamed(const QString& name) {
    return name == u"ours"   ? Road::Ours
           : name == u"same" ? Road::Same
           : name == u"user" ? Road::User
                             : Road::Raw;
}

int Hash(int rounds) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        password::BcryptHash(QStringLiteral("Ab#12345"));
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%.2f\n", ms[ms.size() / 2]);
    return 0;
}

// Registers locations one at a time on one road, each with a connect and a disconnect of its
// own; the first connect and disconnect, untimed, loads the driver, as in a program that has
// connected before.
class Caller {
public:
    explicit Caller(Road road) : road_(road) {
        if (road_ == Road::Ours || road_ == Road::User) {
            module_ = std::make_unique<Tdmbd2>(); // as the programs have it: connected per call
            module_->dm->Open();
            module_->dm->Close();
        } else {
            const RawConnection warmUp;
        }
    }
    // One registration of location `number`; its ms.
    double Register(int number) {
        QElapsedTimer t;
        t.start();
        if (road_ == Road::Ours) {
            RegisterLocation(*module_, number, QStringLiteral("bench-call"));
        } else if (road_ == Road::User) {
            RegisterUser(*module_, number);
        } else if (road_ == Road::Same) {
            RawConnection c;
            RawRegisterAsTheProgram(c, number, QStringLiteral("bench-same-call"),
                                    QUuid::createUuid().toString(QUuid::WithoutBraces));
        } else {
            RawConnection c;
            RawRegisterLocation(c, number, QStringLiteral("bench-raw-call"));
        }
        return t.nsecsElapsed() / 1e6;
    }

private:
    Road road_;
    std::unique_ptr<Tdmbd2> module_;
};

int Call(Road road, int rounds, int base) {
    Caller caller(road);
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i)
        ms.push_back(caller.Register(base + i));
    std::sort(ms.begin(), ms.end());
    std::printf("%.2f\n", ms[ms.size() / 2]);
    return 0;
}

int Paced(int base) {
    std::map<Road, std::unique_ptr<Caller>> callers;
    char line[64];
    for (int number = base; std::fgets(line, sizeof line, stdin); ++number) {
        const Road road = RoadNamed(QString::fromLatin1(line).trimmed());
        std::unique_ptr<Caller>& caller = callers[road];
        if (!caller)
            caller = std::make_unique<Caller>(road);
        std::printf("%.2f\n", caller->Register(number));
        std::fflush(stdout);
    }
    return 0;
}

int Register(Road road, qint64 startMs, int seconds, int base, const QString& tag) {
    const bool ours = road == Road::Ours;
    std::unique_ptr<Tdmbd2> module;
    if (ours)
        module = std::make_unique<Tdmbd2>(); // as the programs have it: connected per call
    const qint64 wait = startMs - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QThread::msleep(static_cast<unsigned long>(wait));
    const qint64 end = startMs + qint64(seconds) * 1000;
    long stored = 0, failed = 0;
    for (int n = base; QDateTime::currentMSecsSinceEpoch() < end; ++n) {
        try {
            if (ours) {
                RegisterLocation(*module, n, tag);
            } else if (road == Road::Same) {
                RawConnection c;
                RawRegisterAsTheProgram(c, n, tag,
                                        QUuid::createUuid().toString(QUuid::WithoutBraces));
            } else {
                RawConnection c;
                RawRegisterLocation(c, n, tag);
            }
            ++stored;
        } catch (const Exception& e) {
            if (failed++ == 0)
                std::fprintf(stderr, "bench_clients: %s\n", e.Message().toLocal8Bit().constData());
        } catch (const std::exception& e) {
            if (failed++ == 0)
                std::fprintf(stderr, "bench_clients: %s\n", e.what());
        }
    }
    std::printf("%ld %ld\n", stored, failed);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // RunRegistration waits in a local event loop and may show its note: a widget application,
    // on no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime; // Qt wants one, and warns on every start without it
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // The offscreen platform's warnings when the wait's note shows (past 1 s) are no figure.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext& where, const QString& text) {
        if (where.category && std::strncmp(where.category, "ostravel.", 9) == 0)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    const auto arg = [&](int i) { return i < argc ? QString::fromLocal8Bit(argv[i]) : QString(); };
    try {
        const QString mode = arg(1);
        if (mode == u"call" && argc == 4)
            return Call(Road::Raw, arg(2).toInt(), arg(3).toInt());
        if (mode == u"call" && argc == 5 &&
            (arg(2) == u"ours" || arg(2) == u"raw" || arg(2) == u"same" || arg(2) == u"user"))
            return Call(RoadNamed(arg(2)), arg(3).toInt(), arg(4).toInt());
        if (mode == u"hash" && argc == 3)
            return Hash(arg(2).toInt());
        if (mode == u"paced" && argc == 3)
            return Paced(arg(2).toInt());
        if (mode == u"register" && argc == 7)
            return Register(RoadNamed(arg(2)), arg(3).toLongLong(), arg(4).toInt(), arg(5).toInt(),
                            arg(6));
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_clients: %s\n", e.Message().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_clients: %s\n", e.what());
        return 1;
    }
    std::fprintf(
        stderr,
        "usage: bench_clients call [ours|raw|same|user] ROUNDS BASE | hash ROUNDS | paced BASE | "
        "register ours|raw|same START_MS SECONDS BASE TAG\n");
    return 2;
}
