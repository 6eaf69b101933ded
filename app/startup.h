#pragma once
// Start-up services of the program: the program and data folders, the
// first-run copy of the shipped database, the single-instance lock, the
// registration of the data source and the opening of the connection through
// it. The main menu's load strings them together (MainMenu::startUp()).

#include <QString>
#include <memory>

// Prepares everything the running program needs before its first window, in
// one place that main() and the tests share: the real message dialog, the run
// ending with the main menu rather than with the last window, Qt's own dialogs
// in Japanese, the engine's part (PrepareEngine(), reports/prepareengine.h: the
// UTF-8 character locale, every report layout registered by name and the
// program-wide state at its start values) and the system's default printer as
// the current printer. Call it once the application object exists; calling it
// again changes nothing.
void PrepareProgram();

// The folder of the running program, ending in "/": it holds the shipped
// database DB_NAME, the template of the first-run copy.
QString ProgramFolder();

// The data folder ($XDG_DATA_HOME/Kestrov/Kaikei, default
// ~/.local/share/Kestrov/Kaikei) without a trailing "/", or the empty text
// when it cannot be made. When the folder does not exist it is made and the
// database gstrDataPath + DB_NAME is copied into it (written under a
// temporary name and renamed into place); an existing folder is used as it
// is, whether or not it holds the database, and a database in it is never
// overwritten. A failed copy removes the folder it made again, so the next
// start tries afresh. On success gstrDataPath = the folder + "/".
QString get_data_folder();

// The single-instance lock in the data folder. Unusable: the lock's name is
// taken by something that cannot be a lock file (a folder, a link, a device,
// a file this user may not open). NameTaken: the lock file is free, but its
// machine-wide name (below) is held by a process that is not this program of
// this user.
enum class InstanceLock { Taken, HeldByOther, Failed, Unusable, NameTaken };

class LockNameAnswerer;

// A lock file held through the operating system (an exclusive flock on the
// open file) for as long as this object lives: the system lets it go when
// the process ends, however it ends, so a file that a crash, a kill or a
// power cut left behind (empty, half-written, naming a process long gone)
// never blocks a later start. What the file holds (process id, host,
// program) is only informative; it is rewritten by each new holder and
// never read to decide anything. The file itself stays when the lock goes:
// removing it would let a second process lock a new file of the same name
// while a third still waits on the old one.
// A flock belongs to the file, not to its name: a file deleted or replaced
// while it is held keeps nobody out. So the holder also keeps a name of its
// own on this machine (a local socket in the abstract namespace, named after
// the lock's folder and file name), which no file operation removes and which
// goes with the process; a second program on the machine is refused by it
// whatever happened to the file. The holder checks its name before each write
// (CheckHeldLocks()).
// Any process on the machine may bind such a name, though. So the holder
// listens on its name and a thread of its own answers every connection with
// a fixed greeting; a start that finds the file free but the name taken
// connects to it: a holder of this user (the system's peer credentials) that
// greets is a copy of this program (the lock files were deleted or replaced
// while it runs). So is a holder of this user that runs this program's
// executable (the same file, or one at the same path replaced since) but does
// not greet within about two seconds, or whose queue stays too full to
// connect to (it is then looked up among this user's processes): a copy that
// is stopped or busy. Anything else is another process, which the start names.
class InstanceLockFile {
public:
    // Takes the lock on path (the file made when missing). With Taken, *lock
    // holds it; with HeldByOther another copy of this program holds it (the
    // file is left as it is; *refusal, when set, says that the copy holding
    // the lock's name does not answer, stopped or busy); Failed when no lock file can be made there; Unusable
    // (and *refusal, naming the file, says why) when what stands at path cannot be a lock file; NameTaken
    // (and *refusal, naming the file and the process when known, says what to do) when the file is free but a
    // process that is not this program of this user holds its name.
    static InstanceLock acquire(const QString& path, std::unique_ptr<InstanceLockFile>& lock,
                                QString* refusal = nullptr);
    ~InstanceLockFile();
    InstanceLockFile(const InstanceLockFile&) = delete;
    InstanceLockFile& operator=(const InstanceLockFile&) = delete;

    const QString& path() const { return path_; }
    // Empty when the file at the lock's name is the one locked. Otherwise the
    // file now at the name (made when missing) is locked as well, and the text
    // says what was found, naming the file; a finding already told once is
    // not told again (empty).
    QString checkName();

private:
    InstanceLockFile(const QString& path, int fd, int guard);
    QString path_;
    int fd_;
    int guard_;  // the machine-wide name; -1 where sockets cannot be used
    std::unique_ptr<LockNameAnswerer> answerer_;  // null when no thread answers
    // The file at the name last told about (device, inode; 0, 0: none).
    quint64 toldDev_ = 0, toldIno_ = 0;
    bool told_ = false;
};

// Checks, before a write, the name of every lock this program holds
// (InstanceLockFile::checkName()); the texts of what was found, one per
// line, or empty.
QString CheckHeldLocks();

// Takes the lock "Kaikei.lock" in the data folder. With Taken, *lock holds it
// until it is destroyed; with Unusable, *refusal names the file and says why.
InstanceLock AcquireInstanceLock(const QString& dataFolder, std::unique_ptr<InstanceLockFile>& lock,
                                 QString* refusal = nullptr);

// Registers the data source for the database in the data folder. silent:
// the entry is written without asking. Otherwise the registration dialog
// shows the data source and the database file and lets the user confirm it
// or choose another file. True when the entry was written; false when the
// user cancelled or the registry could not be written.
bool register_data_source(bool silent);

// The lock beside a database file ("<file>.lock"), held while a program
// works on that database: two programs with different data folders may reach
// one database through one data-source registry.
InstanceLock AcquireDatabaseLock(const QString& databaseFile, std::unique_ptr<InstanceLockFile>& lock,
                                 QString* refusal = nullptr);

enum class DatabaseOpen { Opened, InUse, Failed };
// Opens gcnKaikei through the data source: as registered; after a failure,
// again after a silent registration; after a second failure, once more after
// a registration through the dialog. Before each attempt the lock beside the
// database file the data source names is taken into *lock; a database whose
// lock another running program holds is not opened (InUse; *reason, when
// given, is empty or says that the copy holding it does not answer). Failed when every
// attempt failed or the dialog was cancelled.
// A database file that cannot be worked on (empty, or not writable by this
// user) is never opened, so nothing is written into it; with Failed,
// *reason (when given) says why the last attempt's file was refused, or is
// empty. A lock file beside the database that cannot be a lock (a folder, a
// link), or whose machine-wide name a process other than this program holds,
// ends the attempts at once, Failed with *reason naming it: no registration
// would mend it.
DatabaseOpen OpenDatabaseThroughDataSource(std::unique_ptr<InstanceLockFile>& lock, QString* reason = nullptr);
