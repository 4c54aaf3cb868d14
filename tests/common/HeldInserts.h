#pragma once

#include <QString>

// Test helpers on the test cluster's server that hold a registration's call where a fault is to
// happen: a test-only trigger makes the insert into ostravel.`table` of the rows that match
// `when` (SQL on NEW) wait for the test's advisory lock on `key`.

// Creates the trigger function, once per cluster.
void CreateHoldFunction();
// Takes the lock and puts the trigger in place / lets the insert go and takes the trigger away.
void HoldInserts(const QString& table, const QString& when, int key);
void ReleaseInserts(const QString& table, int key);

// The application role's backend that waits on such a lock, or (inCommit) whose commit waits for
// a synchronous standby; 0 while there is none.
int WaitingBackend(bool inCommit);
