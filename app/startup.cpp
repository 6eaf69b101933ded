#include "app/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>
#include <optional>

#include "app/DataSourceDialog.h"
#include "app/application.h"
#include "platform/form.h"
#include "app/common/reportprinter.h"
#include "kernel/globals.h"
#include "kernel/kaikeidb.h"
#include "platform/accessiblecombo.h"
#include "platform/choicelists.h"
#include "platform/msgbox.h"
#include "platform/msgboxdialog.h"
#include "platform/typeahead.h"
#include "reports/prepareengine.h"

namespace {

const QString kMakerFolder = QStringLiteral("Kestrov");
const QString kLockFile = QStringLiteral("Kaikei.lock");

// Copies the shipped database to target: written under a temporary name and
// renamed into place, so a half-copied file never carries the real name.
bool copyDatabase(const QString& source, const QString& target) {
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial)) return false;
    // The template may be installed read-only; the working copy must not be.
    const bool ok = QFile::setPermissions(
                        partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser) &&
                    QFile::rename(partial, target);
    if (!ok) QFile::remove(partial);
    return ok;
}

}  // namespace

void PrepareProgram() {
    platform::InstallMessageDialog();
    // A screen action that fails ends in its own slot: what it left open is
    // rolled back and the message shown.
    platform::setActionGuard({[] { return gcnKaikei ? gcnKaikei->transactionDepth() : 0; },
                              [](std::exception_ptr failure, int depth) { EndFailedAction(failure, depth); }});
    // One title for every message box: the program's name of its edition.
    platform::MsgBox::setProgramTitle([] { return gstrSoftName; });
    platform::KeepChoiceListsOutOfInputMethod();
    platform::NameComboBoxesByTheirLabels();
    platform::SearchListsAsTyped();
    // The program's windows come and go (a screen hides its opener); the run
    // ends when the main menu is unloaded, not when a last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    static bool translated = false;
    if (!translated) {
        translated = true;
        auto* qtJapanese = new QTranslator(QCoreApplication::instance());
        if (qtJapanese->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                             QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qtJapanese);
        }
    }
    PrepareEngine();
    // Empty: reports go to the system's default printer until the user
    // chooses another one.
    SetCurrentPrinterName(QString());
}

QString ProgramFolder() {
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString get_data_folder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) return QString();
    // The folder is named by the first six characters of the database name.
    const QString folder = QDir(base).filePath(kMakerFolder + QLatin1Char('/') + DB_NAME.left(6));
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) return QString();
        if (!copyDatabase(gstrDataPath + DB_NAME, QDir(folder).filePath(DB_NAME))) {
            QDir().rmdir(folder);
            return QString();
        }
    }
    gstrDataPath = folder + QLatin1Char('/');
    return folder;
}

InstanceLock InstanceLockFile::acquire(const QString& path, std::unique_ptr<InstanceLockFile>& lock) {
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    // A lock file that this user may only read (left by another account, or
    // on a folder made read-only later) still carries the lock.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return InstanceLock::Failed;
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? InstanceLock::HeldByOther : InstanceLock::Failed;
    }
    // Who holds it, for a person who looks; a write that fails changes nothing.
    const QByteArray info = QByteArray::number(qint64(::getpid())) + '\n' +
                            QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
                            QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0) {
        ssize_t written = 0;
        while (written < info.size()) {
            const ssize_t n = ::pwrite(fd, info.constData() + written, size_t(info.size() - written), written);
            if (n <= 0) break;
            written += n;
        }
    }
    lock.reset(new InstanceLockFile(fd));
    return InstanceLock::Taken;
}

InstanceLockFile::~InstanceLockFile() {
    // Closing the last descriptor of the open file lets the lock go.
    ::close(fd_);
}

namespace {

InstanceLock acquireLock(const QString& lockFile, std::unique_ptr<InstanceLockFile>& lock) {
    return InstanceLockFile::acquire(lockFile, lock);
}

enum class Attempt { Opened, InUse, Failed };

// Why the database file at path cannot be worked on, before anything opens
// it (an engine opening an empty file would take it for a new database and
// the start-up would write the schema into it; one that may not be written
// opens read-only and fails at its first write with an unrelated message);
// empty when it can be.
QString databaseFileRefusal(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QString();
    if (info.isFile() && info.size() == 0)
        return QStringLiteral("データベースファイル「%1」が空(0バイト)です。").arg(QDir::toNativeSeparators(path));
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (errno != EACCES && errno != EROFS && errno != EPERM && errno != ETXTBSY) return QString();
        return QStringLiteral("データベースファイル「%1」に書き込む権限がありません(%2)。")
            .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(fd);
    // The engine writes its journal beside the file.
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    if (::access(folder.constData(), W_OK) != 0)
        return QStringLiteral("データベースのフォルダ「%1」に書き込む権限がありません(%2)。")
            .arg(QDir::toNativeSeparators(info.absolutePath()), QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

// One attempt at opening the database the data source names, under its lock.
// *refusal: why the file named cannot be worked on, when that is the reason.
Attempt lockAndOpen(std::unique_ptr<InstanceLockFile>& lock, QString* refusal) {
    lock.reset();
    const std::optional<platform::DataSource> source = platform::DataSources::find(KAIKEI_DSN);
    if (!source || source->dbq.isEmpty()) return Attempt::Failed;
    const QFileInfo file(source->dbq);
    const QString path = file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath();
    switch (AcquireDatabaseLock(path, lock)) {
        case InstanceLock::Taken:
            break;
        case InstanceLock::HeldByOther:
            return Attempt::InUse;
        case InstanceLock::Failed:
            // No lock can be made beside it: its folder is gone or read-only,
            // and the database cannot be worked on there.
            return Attempt::Failed;
    }
    const QString refused = databaseFileRefusal(path);
    if (!refused.isEmpty()) {
        *refusal = refused;
        lock.reset();
        return Attempt::Failed;
    }
    if (OpenKaikeiConnection()) {
        // Opened read-only after all (a file system that refuses writes in a
        // way the checks above do not see).
        if (sqlite3_db_readonly(gcnKaikei->handle(), "main") != 1) return Attempt::Opened;
        CloseKaikeiConnection();
        *refusal = QStringLiteral("データベースファイル「%1」に書き込む権限がありません。").arg(QDir::toNativeSeparators(path));
    }
    lock.reset();
    return Attempt::Failed;
}

}  // namespace

InstanceLock AcquireInstanceLock(const QString& dataFolder, std::unique_ptr<InstanceLockFile>& lock) {
    return acquireLock(QDir(dataFolder).filePath(kLockFile), lock);
}

InstanceLock AcquireDatabaseLock(const QString& databaseFile, std::unique_ptr<InstanceLockFile>& lock) {
    return acquireLock(databaseFile + QStringLiteral(".lock"), lock);
}

bool register_data_source(bool silent) {
    const platform::DataSource source = KaikeiDataSource();
    if (silent) return platform::DataSources::registerSource(source);
    return DataSourceDialog::confirmRegistration(source);
}

DatabaseOpen OpenDatabaseThroughDataSource(std::unique_ptr<InstanceLockFile>& lock, QString* reason) {
    QString refusal;
    auto result = [&](Attempt attempt) {
        if (attempt == Attempt::Failed && reason) *reason = refusal;
        return attempt == Attempt::Opened ? DatabaseOpen::Opened
               : attempt == Attempt::InUse ? DatabaseOpen::InUse
                                           : DatabaseOpen::Failed;
    };
    Attempt attempt = lockAndOpen(lock, &refusal);
    if (attempt != Attempt::Failed) return result(attempt);
    // The result of the silent registration is not looked at: the next open
    // tells whether it helped.
    register_data_source(true);
    refusal.clear();
    attempt = lockAndOpen(lock, &refusal);
    if (attempt != Attempt::Failed) return result(attempt);
    if (!register_data_source(false)) return result(Attempt::Failed);
    refusal.clear();
    return result(lockAndOpen(lock, &refusal));
}
