/*
 * Holds the one owned connection in a function-local static and keeps gcnKaikei pointing at it;
 * opening closes first, so only one owned connection exists at a time.
 */
#include "kernel/kaikeidb.h"

#include <memory>

#include "kernel/globals.h"

namespace {

std::unique_ptr<platform::Connection>& ownedConnection() {
    static std::unique_ptr<platform::Connection> cn;
    return cn;
}

}  // namespace

platform::DataSource KaikeiDataSource() {
    platform::DataSource source;
    source.name = KAIKEI_DSN;
    source.dbq = gstrDataPath + DB_NAME;
    source.database = KAIKEI_DSN;
    source.uid = KAIKEI_UID;
    source.pwd = KAIKEI_PWD;
    return source;
}

bool OpenKaikeiConnection(platform::DbError* error) {
    CloseKaikeiConnection();
    ownedConnection() = platform::DataSources::open(KAIKEI_DSN, KAIKEI_UID, KAIKEI_PWD, error);
    gcnKaikei = ownedConnection().get();
    return gcnKaikei != nullptr;
}

void CloseKaikeiConnection() {
    auto& cn = ownedConnection();
    // gcnKaikei is cleared only while it still points at the owned connection, so a pointer
    // assigned elsewhere is left alone.
    if (cn && gcnKaikei == cn.get()) gcnKaikei = nullptr;
    cn.reset();
}
