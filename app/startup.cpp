#include "app/startup.h"

#include <fcntl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTranslator>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "app/DataSourceDialog.h"
#include "app/application.h"
#include "gui/common/reportprinter.h"
#include "kernel/globals.h"
#include "kernel/kaikeidb.h"
#include "platform/accessiblecombo.h"
#include "platform/choicelists.h"
#include "platform/form.h"
#include "platform/msgbox.h"
#include "platform/msgboxdialog.h"
#include "platform/threads.h"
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
    // Before each write of the program's own connection: a lock file deleted
    // or replaced since the start is noticed and told (and locked again).
    platform::Connection::setWriteStartCheck([](platform::Connection& cn) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread() || &cn != gcnKaikei) return;
        const QString found = CheckHeldLocks();
        if (!found.isEmpty()) platform::MsgBox::show(gstrSoftName, found, platform::MsgIcon::Warning);
    });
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

namespace {

// Lock files this program holds, for CheckHeldLocks().
std::vector<InstanceLockFile*>& heldLocks() {
    static std::vector<InstanceLockFile*> locks;
    return locks;
}

QString lockFileRefusal(const QString& path, const QString& why) {
    return QStringLiteral("ロックファイル「%1」%2").arg(QDir::toNativeSeparators(path), why);
}

// Why what stands at path (lstat's st) cannot be a lock file; empty for a
// regular file.
QString notALockFile(const QString& path, const struct stat& st) {
    if (S_ISREG(st.st_mode)) return QString();
    if (S_ISDIR(st.st_mode)) return lockFileRefusal(path, QStringLiteral("がフォルダになっているため、使用できません。"));
    if (S_ISLNK(st.st_mode))
        return lockFileRefusal(path, QStringLiteral("がシンボリックリンクになっているため、使用できません。"));
    return lockFileRefusal(path, QStringLiteral("が通常のファイルではないため、使用できません。"));
}

// Opens and locks the file at path (made when missing) without following a
// link; with Taken, *fd is the locked file.
InstanceLock lockFileAt(const QString& path, int* fd, QString* refusal) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    const bool exists = ::lstat(native.constData(), &st) == 0;
    if (exists) {
        const QString why = notALockFile(path, st);
        if (!why.isEmpty()) {
            if (refusal) *refusal = why;
            return InstanceLock::Unusable;
        }
    }
    // O_NONBLOCK: a FIFO put at the name meanwhile never holds the start.
    int file = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    // A lock file that this user may only read (left by another account, or
    // on a folder made read-only later) still carries the lock.
    if (file < 0 && (errno == EACCES || errno == EROFS))
        file = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        const int error = errno;
        // Something stands at the name that this user cannot open (or that
        // came there since): it is in the way. Nothing there: the folder
        // cannot hold a lock, which the caller tells in its own words.
        if (!exists && ::lstat(native.constData(), &st) != 0) return InstanceLock::Failed;
        if (refusal) {
            *refusal = notALockFile(path, st);
            if (refusal->isEmpty())
                *refusal = lockFileRefusal(
                    path, QStringLiteral("を開くことができません(%1)。").arg(QString::fromLocal8Bit(std::strerror(error))));
        }
        return InstanceLock::Unusable;
    }
    if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (refusal) *refusal = lockFileRefusal(path, QStringLiteral("が通常のファイルではないため、使用できません。"));
        ::close(file);
        return InstanceLock::Unusable;
    }
    int rc;
    do rc = ::flock(file, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(file);
        return held ? InstanceLock::HeldByOther : InstanceLock::Failed;
    }
    *fd = file;
    return InstanceLock::Taken;
}

// Writes who holds the lock into its file, for a person who looks; a write
// that fails changes nothing.
void writeHolder(int fd) {
    const QByteArray info = QByteArray::number(qint64(::getpid())) + '\n' +
                            QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
                            QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) != 0) return;
    ssize_t written = 0;
    while (written < info.size()) {
        const ssize_t n = ::pwrite(fd, info.constData() + written, size_t(info.size() - written), written);
        if (n <= 0) break;
        written += n;
    }
}

// The machine-wide name of the lock at path: a local socket in the abstract
// namespace named after the lock's folder (its device and inode, so that
// two folders of one path in different mount namespaces differ) and the
// file's name. False when the folder cannot be looked at.
bool lockNameOf(const QString& path, sockaddr_un* address, socklen_t* length, QByteArray* name) {
    const QFileInfo info(path);
    struct stat folder {};
    if (::stat(QFile::encodeName(info.absolutePath()).constData(), &folder) != 0) return false;
    *name = "ralvek-lock/" + QByteArray::number(quint64(folder.st_dev)) + '/' +
            QByteArray::number(quint64(folder.st_ino)) + '/' +
            QCryptographicHash::hash(info.fileName().toUtf8(), QCryptographicHash::Sha1).toHex();
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    static_assert(sizeof(address->sun_path) > 1 + 12 + 20 + 1 + 20 + 1 + 40);
    std::memcpy(address->sun_path + 1, name->constData(), size_t(name->size()));
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name->size()));
    return true;
}

// What the holder of a lock's name answers every connection with: only this
// program says it.
constexpr char kLockGreeting[] = "ralvek-lock 1\n";
constexpr size_t kLockGreetingSize = sizeof kLockGreeting - 1;

// Binds the lock's machine-wide name (lockNameOf) and listens on it. The
// socket is the process's own: the name goes when the process ends, however
// it ends. -1 with *held when another process has it; -1 without when
// sockets cannot be used here (the file lock alone counts).
int bindLockName(const QString& path, bool* held) {
    *held = false;
    sockaddr_un address{};
    socklen_t length = 0;
    QByteArray name;
    if (!lockNameOf(path, &address, &length, &name)) return -1;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return -1;
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        *held = errno == EADDRINUSE;
        ::close(socket);
        return -1;
    }
    // Should it not listen, the name still keeps others out; a start that
    // finds it then cannot tell this program from another process.
    (void)::listen(socket, 16);
    return socket;
}

// The file a /proc/<pid>/exe link names, without the mark the system adds
// once that file was deleted or replaced; empty when it cannot be read.
QByteArray executableNamed(const QByteArray& link) {
    char target[4096];
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    if (n <= 0 || size_t(n) >= sizeof target) return QByteArray();
    QByteArray path(target, qsizetype(n));
    const QByteArray deleted = " (deleted)";
    if (path.endsWith(deleted)) path.chop(deleted.size());
    return path;
}

// Whether process pid (another than this one) runs this program: its
// executable is this process's own file, or stood at this process's
// executable's path and was deleted or replaced since (an update installed
// while one of the copies ran).
bool runsThisProgram(pid_t pid) {
    if (pid <= 0 || pid == ::getpid()) return false;
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    struct stat own {};
    struct stat theirs {};
    if (::stat("/proc/self/exe", &own) == 0 && ::stat(link.constData(), &theirs) == 0 &&
        own.st_dev == theirs.st_dev && own.st_ino == theirs.st_ino)
        return true;
    const QByteArray ownPath = executableNamed("/proc/self/exe");
    return !ownPath.isEmpty() && ownPath == executableNamed(link);
}

// The process of this user that listens on the abstract local name, found
// through the system's table of local sockets and the descriptors of this
// user's processes (those of other users cannot be looked into); 0 when
// none is found. Used when the holder's queue is too full to connect to.
pid_t listenerOf(const QByteArray& name) {
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly)) return 0;
    // Num RefCount Protocol Flags Type St Inode Path; a listening socket's
    // flags carry the accepting bit. The connections waiting in its queue
    // show the same name without it.
    constexpr quint32 kAccepting = 0x10000;
    const QByteArray path = '@' + name;
    QByteArray inode;
    for (QByteArray line = table.readLine(); !line.isEmpty() && inode.isEmpty(); line = table.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 8 || fields[7] != path) continue;
        bool ok = false;
        if (fields[3].toUInt(&ok, 16) & kAccepting && ok) inode = fields[6];
    }
    if (inode.isEmpty()) return 0;
    const QByteArray socket = "socket:[" + inode + ']';
    const QDir processes(QStringLiteral("/proc"));
    for (const QString& entry : processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric || pid == ::getpid()) continue;
        const QByteArray fds = "/proc/" + entry.toLatin1() + "/fd";
        struct stat owner {};
        if (::stat(fds.constData(), &owner) != 0 || owner.st_uid != ::geteuid()) continue;
        const QStringList descriptors =
            QDir(QString::fromLatin1(fds)).entryList(QDir::System | QDir::NoDotAndDotDot);
        for (const QString& fd : descriptors) {
            char target[64];
            const QByteArray link = fds + '/' + fd.toLatin1();
            const ssize_t n = ::readlink(link.constData(), target, sizeof target);
            if (n > 0 && QByteArray(target, qsizetype(n)) == socket) return pid;
        }
    }
    return 0;
}

// Who holds the name of a lock found free.
enum class NameHolder {
    ThisProgram,  // a copy of this program, which greets
    SilentCopy,   // a copy of this program of this user that does not greet in time (stopped or busy)
    Other,        // another process
};

// How long a start asks the holder of a lock's name, connecting and waiting
// for its greeting.
constexpr qint64 kAskHolderMs = 2000;

// Who holds the name of the lock at path, asked by connecting to it: this
// program of this user (it greets); this user's copy of this program that
// does not greet in time, stopped or too busy to take the connection (its
// process id in *pid when known); or another process, described in *who
// (with its process id when the system gives it). Asked for at most about
// kAskHolderMs.
NameHolder whoHoldsLockName(const QString& path, QString* who, pid_t* pid) {
    *who = QStringLiteral("このアプリケーション以外のプロセス");
    *pid = 0;
    sockaddr_un address{};
    socklen_t length = 0;
    QByteArray name;
    if (!lockNameOf(path, &address, &length, &name)) return NameHolder::ThisProgram;  // as before: refused
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) return NameHolder::ThisProgram;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{socket};
    QElapsedTimer waited;
    waited.start();
    // The waits go in short slices so that the window keeps answering.
    const bool onGuiThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    const auto pause = [onGuiThread](int ms) {
        if (onGuiThread) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ::usleep(useconds_t(ms) * 1000);
    };
    // A full queue (EAGAIN) is tried again for a while: the holder's thread
    // takes the connections as they come, unless it is stopped or flooded.
    int error = 0;
    for (;;) {
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            error = 0;
            break;
        }
        error = errno;
        if ((error != EAGAIN && error != EINTR) || waited.elapsed() >= kAskHolderMs / 2) break;
        pause(20);
    }
    if (error != 0) {
        // Refused: bound but not listening, which this program never is.
        if (error != EAGAIN && error != EINTR) return NameHolder::Other;
        // Still full: the process that listens is looked up instead.
        const pid_t listener = listenerOf(name);
        if (listener > 0 && runsThisProgram(listener)) {
            *pid = listener;
            return NameHolder::SilentCopy;
        }
        if (listener > 0) *who += QStringLiteral("(プロセスID %1)").arg(listener);
        return NameHolder::Other;
    }
    ucred peer{};
    socklen_t peerLength = sizeof peer;
    const bool known = ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) == 0;
    if (known) {
        // The process id is 0 when the holder runs where this process cannot
        // see it (another process namespace).
        const QString pidText = peer.pid > 0 ? QStringLiteral("(プロセスID %1)").arg(peer.pid) : QString();
        if (peer.uid != ::geteuid()) {
            *who = QStringLiteral("別のユーザー(ユーザーID %1)のプロセス").arg(peer.uid) + pidText;
            return NameHolder::Other;
        }
        *who += pidText;
    }
    // The greeting; this program's answering thread sends it at once.
    QByteArray got;
    while (got.size() < qsizetype(kLockGreetingSize) && waited.elapsed() < kAskHolderMs) {
        pollfd in{socket, POLLIN, 0};
        const int ready = ::poll(&in, 1, 50);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            char buffer[64];
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
            if (n > 0) got.append(buffer, n);
        } else if (onGuiThread) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (got == QByteArray(kLockGreeting, kLockGreetingSize)) return NameHolder::ThisProgram;
    // No greeting: a copy of this program that is stopped or does not get
    // to answer, or another process.
    if (known && runsThisProgram(peer.pid)) {
        *pid = peer.pid;
        return NameHolder::SilentCopy;
    }
    return NameHolder::Other;
}

// Why the start ends when a copy of this program (process pid, 0: unknown)
// holds a lock's name but does not answer.
QString silentCopyRefusal(pid_t pid) {
    return QStringLiteral(
               "このアプリケーションはすでに開かれていますが、応答がありません%1。"
               "開かれているアプリケーションが停止しているか、処理中の可能性があります。"
               "そのアプリケーションを再開するか終了してから、もう一度起動して下さい。")
        .arg(pid > 0 ? QStringLiteral("(プロセスID %1)").arg(pid) : QString());
}

// Why the start ends when the lock file at path is free but its name is held
// by another process (who).
QString nameTakenRefusal(const QString& path, const QString& who) {
    sockaddr_un address{};
    socklen_t length = 0;
    QByteArray name;
    lockNameOf(path, &address, &length, &name);
    return lockFileRefusal(path, QStringLiteral("の名前「@%1」を%2が使用しているため、起動できません。"
                                                "そのプロセスを終了するか、コンピューターを再起動してから、"
                                                "もう一度起動して下さい。")
                                     .arg(QString::fromLatin1(name), who));
}

}  // namespace

// Answers every connection to a held lock's name with the greeting, on a
// thread of its own, so that a start can tell this program from another
// process whatever the window is doing. It touches nothing but the two
// descriptors; stopping it wakes it through the second.
class LockNameAnswerer {
public:
    explicit LockNameAnswerer(int listening) : listening_(listening) {}
    ~LockNameAnswerer() {
        if (stop_ >= 0) {
            const quint64 one = 1;
            (void)!::write(stop_, &one, sizeof one);
        }
        thread_.reset();  // joined
        if (stop_ >= 0) ::close(stop_);
    }
    LockNameAnswerer(const LockNameAnswerer&) = delete;
    LockNameAnswerer& operator=(const LockNameAnswerer&) = delete;

    // False when no thread answers (no event descriptor, no thread).
    bool start() {
        stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stop_ < 0) return false;
        const int listening = listening_, stop = stop_;
        thread_ = std::make_unique<platform::threads::Thread>([listening, stop] { answer(listening, stop); });
        return thread_->started();
    }

private:
    static void answer(int listening, int stop) {
        for (;;) {
            pollfd fds[2] = {{listening, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            const int client = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) {
                if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
                if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM) return;
                // Out of descriptors or memory: the connection waits; so
                // does this thread for a while rather than spin.
                pollfd wait{stop, POLLIN, 0};
                if (::poll(&wait, 1, 100) > 0) return;
                continue;
            }
            (void)::send(client, kLockGreeting, kLockGreetingSize, MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(client);
        }
    }

    int listening_;
    int stop_ = -1;
    std::unique_ptr<platform::threads::Thread> thread_;
};

InstanceLockFile::InstanceLockFile(const QString& path, int fd, int guard) : path_(path), fd_(fd), guard_(guard) {
    heldLocks().push_back(this);
    if (guard_ >= 0) {
        answerer_ = std::make_unique<LockNameAnswerer>(guard_);
        if (!answerer_->start()) answerer_.reset();
    }
}

InstanceLock InstanceLockFile::acquire(const QString& path, std::unique_ptr<InstanceLockFile>& lock,
                                       QString* refusal) {
    int fd = -1;
    const InstanceLock file = lockFileAt(path, &fd, refusal);
    if (file == InstanceLock::Unusable && refusal)
        *refusal += QStringLiteral("このファイルを取り除いてから、もう一度起動して下さい。");
    if (file != InstanceLock::Taken) return file;
    bool held = false;
    const int guard = bindLockName(path, &held);
    if (held) {
        ::close(fd);
        // The file was deleted or replaced while another copy holds the lock;
        // or another process took the name.
        QString who;
        pid_t copy = 0;
        switch (whoHoldsLockName(path, &who, &copy)) {
            case NameHolder::ThisProgram:
                return InstanceLock::HeldByOther;
            case NameHolder::SilentCopy:
                if (refusal) *refusal = silentCopyRefusal(copy);
                return InstanceLock::HeldByOther;
            case NameHolder::Other:
                break;
        }
        if (refusal) *refusal = nameTakenRefusal(path, who);
        return InstanceLock::NameTaken;
    }
    writeHolder(fd);
    lock.reset(new InstanceLockFile(path, fd, guard));
    return InstanceLock::Taken;
}

InstanceLockFile::~InstanceLockFile() {
    std::erase(heldLocks(), this);
    answerer_.reset();  // stopped before its socket closes
    // Closing the last descriptor of the open file lets the lock go.
    ::close(fd_);
    if (guard_ >= 0) ::close(guard_);
}

QString InstanceLockFile::checkName() {
    const QByteArray native = QFile::encodeName(path_);
    struct stat locked {}, named {};
    if (::fstat(fd_, &locked) != 0) return QString();
    const bool present = ::lstat(native.constData(), &named) == 0;
    if (present && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) return QString();
    // The name no longer holds the locked file: the file now there (made when
    // missing) is locked too, so that the name keeps others out again.
    int fd = -1;
    QString refusal;
    const InstanceLock again = lockFileAt(path_, &fd, &refusal);
    if (again == InstanceLock::Taken) {
        writeHolder(fd);
        ::close(fd_);
        fd_ = fd;
        told_ = false;
        return QStringLiteral("ロックファイル「%1」が削除されたか置き換えられていたため、作り直しました。")
            .arg(QDir::toNativeSeparators(path_));
    }
    // Told once for each thing found at the name.
    const quint64 dev = present ? quint64(named.st_dev) : 0, ino = present ? quint64(named.st_ino) : 0;
    if (told_ && toldDev_ == dev && toldIno_ == ino) return QString();
    told_ = true;
    toldDev_ = dev;
    toldIno_ = ino;
    switch (again) {
        case InstanceLock::HeldByOther:
            return QStringLiteral("ロックファイル「%1」が置き換えられ、別のプログラムがそのファイルを使用しています。"
                                  "同じデータを別のプログラムが開いている可能性があります。")
                .arg(QDir::toNativeSeparators(path_));
        case InstanceLock::Unusable:
            return refusal + QStringLiteral("このファイルを取り除いて下さい。");
        default:
            return QStringLiteral("ロックファイル「%1」が削除され、作り直すことができませんでした。")
                .arg(QDir::toNativeSeparators(path_));
    }
}

QString CheckHeldLocks() {
    QStringList found;
    for (InstanceLockFile* lock : heldLocks()) {
        const QString text = lock->checkName();
        if (!text.isEmpty()) found << text;
    }
    return found.join(QLatin1Char('\n'));
}

namespace {

enum class Attempt { Opened, InUse, Failed, LockUnusable };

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
    switch (AcquireDatabaseLock(path, lock, refusal)) {
        case InstanceLock::Taken:
            break;
        case InstanceLock::HeldByOther:
            return Attempt::InUse;
        case InstanceLock::Unusable:
        case InstanceLock::NameTaken:
            // No registration would mend either: *refusal names the lock file.
            return Attempt::LockUnusable;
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

InstanceLock AcquireInstanceLock(const QString& dataFolder, std::unique_ptr<InstanceLockFile>& lock,
                                 QString* refusal) {
    return InstanceLockFile::acquire(QDir(dataFolder).filePath(kLockFile), lock, refusal);
}

InstanceLock AcquireDatabaseLock(const QString& databaseFile, std::unique_ptr<InstanceLockFile>& lock,
                                 QString* refusal) {
    return InstanceLockFile::acquire(databaseFile + QStringLiteral(".lock"), lock, refusal);
}

bool register_data_source(bool silent) {
    const platform::DataSource source = KaikeiDataSource();
    if (silent) return platform::DataSources::registerSource(source);
    return DataSourceDialog::confirmRegistration(source);
}

DatabaseOpen OpenDatabaseThroughDataSource(std::unique_ptr<InstanceLockFile>& lock, QString* reason) {
    QString refusal;
    auto result = [&](Attempt attempt) {
        if (attempt != Attempt::Opened && reason) *reason = refusal;
        return attempt == Attempt::Opened ? DatabaseOpen::Opened
               : attempt == Attempt::InUse ? DatabaseOpen::InUse
                                           : DatabaseOpen::Failed;
    };
    // Only a failure that a registration may mend is tried again.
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
