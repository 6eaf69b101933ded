#pragma once
// The restore of the current company from a text backup set (the format of
// ledger/maintenance/textbackup.h) and write_data_to_table, which loads one file of such
// a set into one table.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

#include "kernel/outcome.h"
#include "kernel/session.h"
#include "ledger/core/context.h"

// Parses a file of a set in the backup's format (ledger/maintenance/textbackup.h): each
// line count quoted values separated by commas, a doubled quote standing for
// one quote, ended by CR LF (a last line without its end is accepted), the
// text CP932. nullopt when the file cannot be read, is not valid CP932, not
// in that quoting or holds a line of another count; error then says so,
// headed by heading (default "バックアップデータが正しくありません。") and naming
// the file and the line.
std::optional<std::vector<QStringList>> ReadBackupFile(const QString& path, int count, QString& error,
                                                       const QString& heading = QString());

// Reads the file as ReadBackupFile does, keeping none of it: true when it
// passes, else error says why.
bool CheckBackupFile(const QString& path, int count, QString& error, const QString& heading = QString());

// The file of ReadBackupFile read line by line, never more than a chunk and
// one line of it in memory, so that a set of any size is read in little
// memory. Only a regular file is opened (a FIFO is refused, never waited on).
// next() gives each line's values until the end of the file or its first
// fault; after a fault it reads on only for a fault of an earlier kind (a
// line too long or a file that cannot be read, then text that is no CP932,
// then a line out of the quoting or the count) and refusal() names the
// earliest, with the file and the line.
class BackupFileReader {
public:
    BackupFileReader(const QString& path, int count, const QString& heading = QString());
    ~BackupFileReader();
    BackupFileReader(const BackupFileReader&) = delete;
    BackupFileReader& operator=(const BackupFileReader&) = delete;

    // The values of the next line (valid until the next call); nullptr at
    // the end and when the file is refused.
    const std::vector<QStringView>* next();
    // Reads what is left checking only the file's form; false when it is
    // refused. A caller that refused a line itself calls it, since a fault of
    // the file's form anywhere is reported first.
    bool checkRest();
    // The number of the line last read (from 1).
    qint64 lineNo() const;
    bool refused() const;
    const QString& refusal() const;
    const QString& path() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

// Reads the text file rfile and inserts every fldCount values as one row into
// wtable through the row writer that number (the T_BACKUP SEQNO) selects; a
// number outside 1..23 selects none (the file is read, nothing written). For
// number 2 each company row written also refreshes WK_COMPANY with the row of
// the context's company.
// Deletes nothing and opens no transaction: the caller deletes the old rows
// and holds the transaction. A file that is missing, not valid CP932, not in
// the backup's quoting or holds a row of another count is refused with a
// message naming the file and line, before any row is written. False after
// telling the context why (the row writer's boxes and "<table>マスタのアクセス中に
// エラーが発生しました(write_data_to_table)。", in order), for the caller to show or
// hand back.
bool write_data_to_table(const LedgerContext& ctx, const QString& rfile, const QString& wtable, int number,
                         int fldCount);

// A restore that went through: the fiscal period of the restored company row
// ("yyyy/MM/dd").
struct RestoreReport {
    QString kisyu;
    QString kimatu;
    // The year then loaded and the session's year flag (true: no company's
    // previous year is left open), which the caller takes into the session.
    std::optional<SessionYear> year;
    bool nowYear = true;
};

// Restores every table of the catalogue T_BACKUP for the context's company
// from the set in folder, in one transaction: first RecoverBackupFolder(folder),
// then the whole set is read and checked (all files there, valid CP932, the
// backup's quoting, FLPNO values a line, every record's company id the
// context's, every value as its table's row writer checks it,
// ledger/core/valuecheck.h) before anything is deleted; then each table's
// company rows (the working chart T_KANJO whole) are replaced, the restored
// year's months are flagged for summation and the company's month totals are
// deleted; a previous year that was open is closed with it (the stored state
// is removed; the report's nowYear and year are what the caller takes into
// the session), since the set holds the
// current year. A set of another company is refused with a message that names
// the current company by companyName, its name in the main menu's list.
// WK_COMPANY follows the restored company row (the report's year is what the
// caller takes into the session).
// Restored: the report and "復旧処理が正しく終了しました。". Refused (nothing
// changed) or failed (everything rolled back): no value, and the boxes that
// say why, in the order the user is to see them (mostly one warning; a row
// writer's failure brings its own box before the restore's).
Result<RestoreReport> RestoreBackupSet(const LedgerContext& ctx, const QString& folder,
                                       const QString& companyName);
