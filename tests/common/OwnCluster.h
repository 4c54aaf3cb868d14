#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL cluster of one test process's own (scripts/devdb start DIR, named by
// $OSTRAVEL_DEVDB), for tests that stop, pause or crash the server: the shared cluster of the
// other tests stays untouched. Throws std::runtime_error when it cannot start, so the test fails.
class OwnCluster {
public:
    // durable: PostgreSQL's defaults for fsync and commits (a crash loses nothing confirmed);
    // else a throwaway cluster that gives them up for speed.
    explicit OwnCluster(bool durable = false);
    ~OwnCluster(); // stops the server; the folder goes with it
    OwnCluster(const OwnCluster&) = delete;
    OwnCluster& operator=(const OwnCluster&) = delete;

    QString Dir() const { return dir_.path(); }
    QString File(const QString& name) const;

    // Points this process and its children at the cluster (ODBCINI, ODBCSYSINI, OSTRAVEL_CONFIG,
    // OSTRAVEL_TEST_DBDIR for AdminDb), with the application role's settings file followed by
    // `extraSettings` ("key=value" lines of [database]). Call before the first connection:
    // unixODBC keeps what it read of odbc.ini for a while.
    void UseInThisProcess(const QString& extraSettings = QString());

    // Stops the server (fast shutdown) / starts it again on the same port, keeping its rows.
    void Stop();
    void Start();
    // SIGSTOP / SIGCONT of the postmaster: it accepts connections and never answers them.
    void Pause();
    void Resume();
    // SIGKILL of the postmaster, as a crash of the server; Start() recovers it.
    void Crash();

private:
    long PostmasterPid() const;
    void PgCtl(const QStringList& args) const;

    QTemporaryDir dir_;
    bool running_ = false;
    bool paused_ = false;
};
