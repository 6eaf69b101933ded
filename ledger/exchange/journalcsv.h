#pragma once
// The monthly journal CSV pair: the context's company's dated journal lines of
// one month (or of all months) in a line file, and its company row in a
// company file, carried from one installation to another.
//
// Names: "Data" / "Kaisha" + company id + "_" + month part + ".CSV", the month
// part being the month's label as the month list shows it ("2003年 4月") or
// "00" for all months.
//
// Record syntax (both files): CP932 text, no header, one record per line
// ended by CR LF, every value in double quotes (a quote inside a value
// doubled), values separated by one comma; values in the table's physical
// column order (31 for T_SI_MEISAI, 27 for WK_COMPANY); a null is the empty
// text, a number its plain decimal text ("1500", "-320.5").
//
// The export writes every dated line of the selection (not only those not yet
// exported, so that the receiving side, which replaces the month, loses
// nothing) and marks them exported (KRBUKBN "01"). Both files are written
// under hidden names of the export's own in the folder (".<name>.<process>-
// <random>.ralvek-part", as new files, never through a link, held under the
// writer's lock until the export ends) and renamed when both are complete,
// the line file last: a line file is never without its company file. The
// renames, with the checks around them, are made under the folder's lock
// (kJournalCsvFolderLock), which the clean-up takes too: the renames of two
// exports into one folder (two programs) never interleave, the later one's
// pair replacing the earlier one's whole. The export succeeds only when both
// names hold the files it wrote once they are on disk; otherwise (something
// outside the lock changed them) it fails, saying so and naming the file
// found, with its files taken out and its lines not marked. The line file
// waits for its company file's rename at a ready name that carries the
// company file's fingerprint (".<name>.<tag>.<fingerprint>.ralvek-ready"): an
// export killed between the renames is finished by the next holder of the
// lock (the next export into or import from the folder, or the start) only
// while the company file at its name is that export's; otherwise its line
// file is removed. The clean-up also removes what an unfinished export left;
// what an export that still runs has there is left alone. A file the system
// refuses is named with the system's reason on the message's second line.
//
// The import reads and checks the pair whole before anything changes: every
// record's value count, an incomplete last record, text that is not CP932
// (the line is named), numbers at number positions, the company id (a pair
// of another company is refused) and every value as the row writers check it
// (ledger/core/valuecheck.h; file, line and column named). A line longer than any
// record is refused as soon as it is seen. It then replaces the company's dated
// lines of the month (or of all months) by the file's lines in one
// transaction, in which every imported day also gets its own voucher holding
// its lines and the cash is carried (SettleImportedDays, ledger/core/dayvouchers.h). The company file's row
// is checked but never stored: WK_COMPANY stays the company master's row. Every line is held to what the
// daily entry could have posted (DatedLineRefusal): its month that of its day, its day within the company's
// input range and, for a one-month import, in that month; a refusal names the file, the line and the column.
// A carry whose sum passes what an amount holds ends with CurrencyOverflow::message() and nothing stored.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "kernel/outcome.h"
#include "ledger/core/company.h"
#include "ledger/core/context.h"

// The month part of the names: the label, or "00" for all months.
QString JournalCsvMonthPart(const QString& monthLabel);
QString JournalCsvLineFileName(const QString& cid, const QString& monthLabel);
QString JournalCsvCompanyFileName(const QString& cid, const QString& monthLabel);

// "yyyy/mm" of a month label ("2003年 4月" -> "2003/04"); empty when the text
// is no month label.
QString JournalCsvMonthOfLabel(const QString& monthLabel);

// Reads RFC 4180 records of exactly count values each from CP932 bytes. On a
// fault, nullopt and error names the line ("3行目: ...").
std::optional<QList<QStringList>> ReadCsvRecords(const QByteArray& bytes, int count, QString* error);

// How an export, its check or an import ends: a value when the pair is
// written (export; "抽出処理が正しく終了しました" as Done), there is something to
// write (the check; nothing told) or the lines are replaced (import;
// "取込処理が正しく終了しました" as Done). Otherwise no value, nothing changed in
// the database, and what the calling screen shows: no dated line to export,
// "抽出データが存在しません。" as Cancelled (a plain box); a failure, its text
// (a warning), an empty file of the pair "File is NULL" titled "Warning";
// nothing more where a step that failed has told its own message.

// The check an export makes before it asks anything: whether a dated line of
// the context's company meets the selection (monthLabel empty = all months).
Result<Done> CheckJournalCsvExport(const LedgerContext& ctx, const QString& monthLabel);

struct JournalCsvExportOptions {
    // Called with a description before every change of the file system the
    // export makes (to watch the steps, or to stop the process at one of
    // them); empty: none.
    std::function<void(const QString&)> onFileStep;
};

// Writes the pair of the context's company into folder; monthLabel empty =
// all months.
Result<Done> ExportJournalCsv(const LedgerContext& ctx, const QString& folder, const QString& monthLabel,
                              const JournalCsvExportOptions& options = {});

// The lock file in an export's folder (hidden; platform::FolderLock): held
// around the renames of an export and the clean-up of the folder, and
// removed by its holder when it is done. One that a killed program left
// stops nothing and goes at the next clean-up; the import never reads it.
inline const QString kJournalCsvFolderLock = QStringLiteral(".ralvek-journal-csv.lock");

// The kind of the publish record (platform::PublishRecord) of an export in
// progress; its path is the folder, for RecoverJournalCsvFolder at the next
// start.
inline const QString kJournalCsvPublishRecord = QStringLiteral("journal-csv");

// Carries a pair that an export into folder left between its renames through
// to its end (only while its company file, when already renamed, is still
// at its name) and removes the unfinished files an interrupted export left
// there (the export and the import call it first, the start-up for a folder
// an export was killed in); an earlier version's fixed hidden names too.
// Made under the folder's lock, taken when the folder holds such a file or
// the lock file. Files of an export that still runs (their writer's lock
// held) are left alone. False when something could not be renamed or
// removed, or the lock not taken.
bool RecoverJournalCsvFolder(const QString& folder);

// The start-up's cleaning of a publish record (platform::
// CleanInterruptedPublishes): a journal CSV export's folder is recovered
// (RecoverJournalCsvFolder; a folder gone needs nothing). True when the
// record may go; false for a record of another kind, which is not handled
// here and stays.
bool CleanJournalCsvPublish(const QString& kind, const QString& path);

// How many dated lines of the context's company an import of monthLabel
// (empty = all months) replaces; nullopt when they cannot be counted.
std::optional<qint64> CountJournalCsvReplaced(const LedgerContext& ctx, const QString& monthLabel);

// Reads the pair of the context's company from folder and replaces the lines;
// done with the year then loaded (the import rebuilds WK_COMPANY), which the
// caller takes into the session.
Result<LoadedYear> ImportJournalCsv(const LedgerContext& ctx, const QString& folder, const QString& monthLabel);

// The month labels of the context's company's month list (OUTYM of
// T_DAY_INPUT in INYM order); nullopt when the list cannot be read.
std::optional<QStringList> JournalCsvMonthLabels(const LedgerContext& ctx);
