#pragma once
// The build of the journal book (report R_SIWAKE_NIKKI), without widgets.
//
// The journal book lists every journal line of the context's company for a range
// of day vouchers, in voucher and line order, with account and sub-account
// names resolved. A range is bounded twice: by voucher number and by date, as
// the two chosen entries of the voucher list give them.
//
// The build fills the work table T_SIALL_OUT (one row per journal line) and
// writes the header row T_PRINTKOMOKU (items 6 and 7 the dates of the range,
// 8 and 9 its voucher numbers without leading zeros), all in one transaction:
// a build that stops after a message leaves the tables as the previous build
// left them.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kernel/outcome.h"
#include "ledger/core/context.h"
#include "platform/threads.h"

class WorkTableWriterThread;

// One entry of the voucher list: a day voucher and its date.
struct JournalVoucher {
    QString denday;  // "yyyy/mm/dd"
    int denno = 0;   // the voucher number as a whole number (00012 is 12)
};

// The day vouchers of the company dated on or before the closing day KIMATU
// of WK_COMPANY, in date order. nullopt when they cannot be read.
std::optional<std::vector<JournalVoucher>> ListJournalVouchers(const LedgerContext& ctx);

// A range of day vouchers: both ends as five-digit voucher codes and as dates.
struct JournalRange {
    QString fromVoucher;  // "00001"
    QString toVoucher;
    QString fromDate;  // "yyyy/mm/dd"
    QString toDate;
};

// The range between two entries of the voucher list.
JournalRange JournalRangeOf(const JournalVoucher& from, const JournalVoucher& to);

// The range check: an end before its start (by date or by voucher) fails with
// "伝票番号か伝票日付の指定が間違っています。" CR LF "もう一度選択しなおしてください。";
// a range without any journal line with "該当データがありません。"; a database
// failure with "T_SIWAKEテーブルのアクセス中にエラーが発生しました(InputCheck)。". Done
// when the range holds at least one journal line.
Result<Done> CheckJournalRange(const LedgerContext& ctx, const JournalRange& range);

// Fills T_SIALL_OUT with the journal lines of the range and writes the header
// row. Per side of a line (debit KR, credit KS):
//   - account "000" (no account on that side): code and name empty;
//   - an account of the chart T_KANJO: its number KMCODE and name KANNAME;
//   - an account the chart does not have: the code itself and "科目なし";
//   - the sub-account, when the line names one: HOCODE and HONAME of that
//     sub-account of the side's own account, empty when there is none.
// Dates print as "yy.mm.dd" and voucher numbers without leading zeros.
// Fails with "仕訳一覧出力中にエラーが発生しました(PrintShiwakeDen)。" (or after the
// header writer's own message).
Result<Done> BuildSiwakeNikki(const LedgerContext& ctx, const JournalRange& range);

// What BuildSiwakeNikki does, on a thread of its own through a connection of
// its own to the same database file, so that the screens go on answering
// while a long journal is written: the work table and the header row in one
// transaction. Where no thread starts, finish() builds on the calling thread.
// The database's write lock is held meanwhile; a write of the calling thread
// waits for it within the connection's busy timeout.
class JournalBookBuild {
public:
    // Starts the build (the readers held on the work table finished first);
    // its thread has a context of its own on its own connection.
    JournalBookBuild(const LedgerContext& ctx, const JournalRange& range);
    // Returns at once: a build still running is stopped (its statements
    // interrupted, its transaction rolled back, the tables left as the
    // previous build left them) and ends on its own thread, with nobody
    // waiting for it (platform::threads::letEnd); its lease ends with it.
    ~JournalBookBuild();
    JournalBookBuild(const JournalBookBuild&) = delete;
    JournalBookBuild& operator=(const JournalBookBuild&) = delete;

    // The build has ended (finish() then does not wait).
    bool done() const;
    // Waits for the end; done when the tables are written, else failed with
    // BuildSiwakeNikki's message. Later calls give the first one's outcome,
    // without the message.
    Result<Done> finish();

private:
    struct State;
    LedgerContext ctx_;
    JournalRange range_;
    std::shared_ptr<State> state_;
    std::unique_ptr<WorkTableWriterThread> thread_;
    std::optional<bool> result_;
};

// The first rows of the range's journal book, as BuildSiwakeNikki would
// write them into T_SIALL_OUT (rowids from 1), into the temporary table
// temp.JOURNAL_FIRST of the context's connection, at most limit of them;
// read through the lines' key, so that a preview can show its first page
// before the work table is whole. False on a database failure.
bool WriteJournalFirstRows(const LedgerContext& ctx, const JournalRange& range, qint64 limit);
// Whether T_SIALL_OUT begins with the first n rows of temp.JOURNAL_FIRST.
bool JournalFirstRowsMatch(const LedgerContext& ctx, qint64 n);
// Drops temp.JOURNAL_FIRST.
void DropJournalFirstRows(const LedgerContext& ctx);

// A reader of T_SIALL_OUT that reads it over several turns of the event loop
// holds it: every later build of the journal book (BuildSiwakeNikki,
// JournalBookBuild) first runs the reader's finish, which reads the rest at
// once, so that no reader ever sees two builds' rows. The reader is released
// before its finish runs; key tells readers apart.
void HoldJournalWorkTable(const void* key, std::function<void()> finish);
void ReleaseJournalWorkTable(const void* key);
// Runs the finish of every reader held now.
void FinishJournalWorkTableReaders();
