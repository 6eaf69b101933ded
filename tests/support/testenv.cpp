/*
 * Prepares an isolated environment for the test programs. isolate() points the XDG data and config
 * homes into one temporary folder, made once per process, and sets the program's data path there
 * unless it is already set. shippedDatabase() finds the database beside the test binary, and
 * copyShippedDatabase() gives each caller its own copy in a fresh folder. ShippedDb opens such a
 * copy and installs it as the global connection.
 */
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <clocale>
#include <cstdlib>
#include <memory>

#include "kernel/globals.h"

namespace testenv {

void isolate() {
    // Static, so later calls reuse the same folder, and the environment variables keep pointing at
    // a folder that still exists.
    static std::unique_ptr<QTemporaryDir> root;
    if (!root) {
        root = std::make_unique<QTemporaryDir>();
        const QString data = root->filePath(QStringLiteral("data"));
        const QString config = root->filePath(QStringLiteral("config"));
        QDir().mkpath(data);
        QDir().mkpath(config);
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        // The data folder the start-up would choose, so that backups written
        // by tests stay inside the temporary folder.
        const QString dataFolder = data + QStringLiteral("/Kestrov/Kaikei/");
        QDir().mkpath(dataFolder);
        // A data path set before the first call is kept.
        if (gstrDataPath.isEmpty()) gstrDataPath = dataFolder;
    }
    // Runs on every call, outside the once-only block.
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

QString shippedDatabase() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kaikei.mdb"));
}

std::unique_ptr<DbCopy> copyShippedDatabase() {
    auto copy = std::make_unique<DbCopy>();
    copy->path = copy->dir.filePath(QStringLiteral("Kaikei.mdb"));
    QFile::copy(shippedDatabase(), copy->path);
    QFile(copy->path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

std::unique_ptr<ShippedDb> ShippedDb::open(platform::DbError* error) {
    std::unique_ptr<ShippedDb> db(new ShippedDb);
    db->copy_ = copyShippedDatabase();
    db->cn_ = platform::Connection::open(db->copy_->path, error);
    if (!db->cn_) return nullptr;
    gcnKaikei = db->cn_.get();
    return db;
}

ShippedDb::~ShippedDb() {
    // Clears the global only if it still holds this connection, so a connection installed later is
    // left alone.
    if (gcnKaikei == cn_.get()) gcnKaikei = nullptr;
    cn_.reset();
}

}  // namespace testenv
