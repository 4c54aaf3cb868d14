#pragma once

#include "platform/db/DBTables.h"
#include "tests/common/AdminDb.h"

#include <memory>

// A connection of the application role to the test cluster, set up as the data module sets up
// its own (the lines that carry behaviour).
inline std::unique_ptr<TDatabase> AppDatabase(bool keepConnection) {
    auto db = std::make_unique<TDatabase>(nullptr, u"db"_qs);
    db->AliasName = u"varzelia_odbc_dbgrad"_qs;
    db->DatabaseName = u"Ostravel"_qs;
    db->KeepConnection = keepConnection;
    db->Params = {u"USER NAME="_qs + AppUserName(),
                  u"OPEN MODE=READ/WRITE"_qs,
                  u"SQLPASSTHRU MODE=SHARED AUTOCOMMIT"_qs,
                  u"MAX ROWS=-1"_qs,
                  u"ROWSET SIZE=20"_qs,
                  u"PASSWORD="_qs + AppPassword()};
    return db;
}
