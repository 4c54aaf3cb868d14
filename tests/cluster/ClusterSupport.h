#pragma once

// Helpers of the tests that run clusters of their own (a primary with its standby, a pooler in
// front of a cluster) through scripts/devdb, and workstations as registration_worker processes.

#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>
#include <string>
#include <vector>

// Runs a program to its end (at most 4 minutes); returns its exit code (-1 when it did not finish
// or crashed), its standard output and error in *output.
int RunProgram(const QString& program, const QStringList& args, QString* output = nullptr);

// scripts/devdb ACTION DIR; throws std::runtime_error with devdb's output when it fails.
void Devdb(const QString& action, const QString& dir);

// One server of a devdb folder: the cluster itself, its standby (DIR/standby), or another folder
// below DIR with the same layout (run/, port, data/: a Patroni member, DIR/patroni/m2).
struct Server {
    QString dir;          // the devdb folder
    bool standby = false; // DIR/standby instead of DIR
    QString sub = {};     // DIR/sub instead of DIR
    QString Home() const {
        return !sub.isEmpty() ? dir + u'/' + sub : standby ? dir + u"/standby"_qs : dir;
    }
    QString Port() const;
};

// SQL as the cluster's superuser over the server's socket (database ostravel), through psql with
// the folder's service and password files; the rows unaligned, "|"-separated, one per line.
// Throws when psql fails.
QString ServerSql(const Server& server, const QString& sql);

// Stops the server at once, as a power cut would (pg_ctl stop -m immediate, as the server's user).
void StopImmediately(const Server& server);

// One registration a workstation attempted: its id, when it ended, and how.
struct Attempt {
    QString id;
    qint64 endedMs = 0; // milliseconds since the epoch
    bool stored = false;
    bool inmate = false; // an inmate, else a location
    QString key;         // the location's number or the inmate's RG; empty when it failed
};

// A workstation: registration_worker with its arguments (and the environment, ODBCINI and the
// others, of this process unless given), read line by line.
class Worker {
public:
    explicit Worker(const QStringList& args,
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    ~Worker();
    void Go();    // it starts registering
    int Stored(); // the registrations it reported as stored so far (reads what it printed)
    // Waits for its end (at most 5 minutes); false when it did not end well, and then `ending`
    // says how it ended and what it wrote to its standard error.
    bool Finish();
    QSet<QString> storedLocations, storedInmates;
    QStringList failures;          // "SQLSTATE message"
    std::vector<Attempt> attempts; // every one, in order (ids and times with --ids)
    std::string ending;

private:
    void ReadLines();
    std::unique_ptr<QTemporaryFile> stderr_;
    std::unique_ptr<QProcess> process_;
    QByteArray pending_;
    bool ids_ = false;
};

// What the server holds of the registrations that the workers reported: locations and inmates
// missing or stored more than once, inmates whose record is missing or not their own. Empty when
// all is well.
// With exact, also rows that no worker reported (every accepted registration stored once).
QStringList CheckStored(const Server& server, const std::vector<std::unique_ptr<Worker>>& workers,
                        bool exact);
