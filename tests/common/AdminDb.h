#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Test helpers: an administrative connection to the test cluster (data source varzelia_admin,
// credentials from $OSTRAVEL_TEST_DBDIR/admin.ini), to inspect what the programs stored. Values
// are bound as text parameters ("?" in the SQL). A NULL column reads as a null QString.
std::vector<QStringList> AdminQuery(const QString& sql, const QStringList& params = {});
void AdminExec(const QString& sql, const QStringList& params = {});
// The first column of the first row, or a null QString when there is no row.
QString AdminScalar(const QString& sql, const QStringList& params = {});

// As AdminScalar, on an administrative connection of its own, opened and closed here: safe to
// call from another thread while the test's thread waits on the server.
QString AdminScalarAlone(const QString& sql, const QStringList& params = {});

// A number no other test process of this run picks (process id and a counter folded together),
// in [1000, 2^31); use it for keys so that tests sharing the cluster never collide.
int UniqueNumber();

// The application role's user name and password, from the test cluster's connection.ini
// ($OSTRAVEL_CONFIG).
QString AppUserName();
QString AppPassword();

// A schema of this test process that the application role may use: scratch tables and functions
// go there, so tests never meet each other's objects. Created on first use.
QString ScratchSchema();
