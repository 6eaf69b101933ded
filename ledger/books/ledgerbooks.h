#pragma once
// The builds of the general ledger (総勘定元帳, work table T_SKANMT_OUT) and the
// subsidiary ledger (総勘定補助元帳, work table T_SKANSUBMT_OUT), without widgets.
//
// Both work on the context's company, through its connection, for a range of
// months and a range of account numbers (KMCODE, compared as text). Each first
// brings the monthly totals up to the last month of the range (msum_main) and
// then refills its work table inside one transaction: a build that fails
// leaves the previous rows and tells why; the action's result carries it.
//
// General ledger, per posting account of the range (never 202 or 258), by
// account number (trimmed), accounts sharing a number in descending internal
// code KOCODE, which is the order the book prints them in:
//   - a brought-forward row ("繰越残高", date "00.01.01", voucher and line "0")
//     with the account's balance at the end of the month before the first
//     month: its latest T_TUKIKAN row before that month (the opening row
//     "yyyy/00" when there is none in the year), 0 when it has none;
//   - one row per side of a journal line of the range that posts to the
//     account (matched by KOCODE), in order of date, voucher, line and side
//     (debit first), carrying that side's amount plus its tax and the running
//     balance after it. A line that reaches the account only as a tax account
//     gives no row.
// An account is listed when its brought-forward balance is not 0 or it has a
// row in the range. Debit-normal accounts (TAIKBN "0") add debits, the others
// add credits.
//
// Subsidiary ledger: the general-ledger rows whose counter account carries a
// named sub-account, seen from that sub-account (it moves the other way). The
// rows of one sub-account (its account and internal code HOKOCODE) follow each
// other in date order; the sub-accounts follow each other by code, account and
// internal code, and the rows are written in that order (the book reads them
// as written). When the sub-account's own account lies in the range it
// gets a brought-forward row (its latest T_TUKIHOJO row before the first month,
// listed like an account's) and each line its running balance; otherwise its
// lines carry 0. Where the other side of the same journal line (same voucher
// and line number) also has a row, each row names the other's sub-account as
// its counter sub-account.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kernel/outcome.h"
#include "ledger/core/context.h"
#include "platform/connection.h"
#include "platform/currency.h"
#include "platform/threads.h"

namespace platform::threads {
class Thread;
}
class WorkTableWriterThread;

// A ledger's selection, all as text.
struct LedgerRange {
    QString firstYM;  // first month of the fiscal year, "yyyy/mm"
    QString fromYM;   // first month of the range
    QString toYM;     // last month of the range
    QString fromKm;   // lowest account number KMCODE
    QString toKm;     // highest account number
};

// Refills T_SKANMT_OUT. subsidiaryTotals: the subsidiary ledger runs it and
// needs the sub-account totals brought up to date by the summation. Done when
// the table holds the ledger of the range (possibly no row); failed with a
// message (the summation's own, the error number, a line break, the
// description and "(PrintSokanjo)" in a plain box, or CurrencyOverflow's).
Result<Done> PrintSokanjo(const LedgerContext& ctx, const LedgerRange& range, bool subsidiaryTotals = false);

// The general ledger of a range held in memory: read and put in order once,
// then written into T_SKANMT_OUT (what PrintSokanjo does with it) or handed
// out row by row in the book's order, as the work table gives the rows back,
// so that a preview can show its first pages before the table is written.
class GeneralLedgerBook {
public:
    // Brings the monthly totals up to date (as PrintSokanjo) and reads the
    // ledger of the range. The book keeps a copy of ctx for its refill.
    // Failed with a message: the summation's own, the plain box with
    // "(PrintSokanjo)", or a running balance that cannot be held
    // (CurrencyOverflow's message).
    static Result<std::unique_ptr<GeneralLedgerBook>> Read(const LedgerContext& ctx, const LedgerRange& range,
                                                           bool subsidiaryTotals = false);
    // What Read does before reading: the tables of books held before
    // written, the monthly totals brought up to date. Failed with the
    // summation's message. Rows(ctx, range) needs it done.
    static Result<Done> PrepareTotals(const LedgerContext& ctx, const LedgerRange& range);
    ~GeneralLedgerBook();
    GeneralLedgerBook(const GeneralLedgerBook&) = delete;

    // What Read does, in steps: each step reads a bounded part of the
    // range's lines (a block of the table's rows, or of one month's lines
    // found through the month index), and no statement or transaction stays open between
    // steps, so that a caller can let its event loop run in between. The
    // data of the connection is watched across the steps: when it changed
    // meanwhile (this connection's changes or another's), the last step
    // reads the lines again in one go, so the book is always the lines of
    // one moment. The monthly totals must be up to date (PrepareTotals).
    class Reader {
    public:
        // Reads through ctx (a copy is kept) and tells it its messages:
        // the caller takes them from its own copy after a step.
        Reader(const LedgerContext& ctx, const LedgerRange& range);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        enum class Step { Failed, More, Done };
        // One step. Failed after telling the context Read's messages (the
        // plain box with "(PrintSokanjo)", the summation's own, or
        // CurrencyOverflow's message). Done: take() gives the book.
        Step step();
        std::unique_ptr<GeneralLedgerBook> take();
        // Whether the last read was done again whole (the data changed
        // between the steps).
        bool readAgain() const { return readAgain_; }
        // The last step left work on a thread of its own (putting the lines
        // in order and carrying the balances): the next step only looks
        // whether it has ended, so it need not come at once.
        bool working() const { return finishing_ != nullptr; }

        // Rows of the table per step (a block of rowids, or of a month's
        // lines): a few milliseconds of work.
        static constexpr qint64 kBlock = 5000;

    private:
        bool start();
        // nullopt while its work runs on a thread (settle).
        std::optional<bool> finish();
        // The last part of finish, on a thread where one starts: the lines
        // put in order and every balance carried once. nullopt while it runs.
        std::optional<bool> settle();
        struct Settling;
        LedgerContext ctx_;
        LedgerRange range_;
        platform::Params params_;
        std::unique_ptr<GeneralLedgerBook> book_;
        int stage_ = 0;  // 0 not started, 1 lines, 2 done or failed
        bool pass_ = false;
        qint64 next_ = 0, highest_ = 0;  // the next block's first rowid; the last rowid
        std::vector<QString> months_;    // through the month index: the months left
        std::vector<qint64> monthRowids_;  // the rowids of the month being read
        size_t nextRowid_ = 0;             // the next block's first, in monthRowids_
        qint64 dataVersion_ = 0, changes_ = 0;
        bool readAgain_ = false;
        bool messageTold_ = false;
        std::shared_ptr<Settling> finishing_;  // joined, or let end on its own when the reader goes
    };
    GeneralLedgerBook& operator=(const GeneralLedgerBook&) = delete;

    // Rows the work table gets (0: the range has nothing to show).
    qint64 rowCount() const { return rows_; }
    // Refills T_SKANMT_OUT with the rows in one transaction, through the
    // context the book was read with, once: a later call gives the first
    // one's result. Failed with the plain box with "(PrintSokanjo)"; the
    // table then keeps its rows.
    Result<Done> writeWorkTable();
    // Marks the refill as still to come (the caller calls writeWorkTable
    // later): until then, a later read of a general ledger (PrintSokanjo
    // too) supersedes it: the refill is dropped (stopped and rolled back
    // when it runs, writeWorkTable then is done) and the later book's
    // rows are the ones the table keeps. A book read before another one
    // gives its refill up the same way when it comes to it, and a book
    // that goes before its refill has ended leaves the table as it was:
    // neither waits for the refill, which rolls back and ends on its own
    // thread (platform::threads::letEnd).
    // Refills on threads take turns (WorkTableWriter). The book holds the
    // table in the work tables' registry (HoldWorkTable), its finish giving
    // the table up.
    void holdWorkTable();
    // Starts the refill that writeWorkTable does on a thread of its own,
    // through a connection of its own to the same file, while the caller
    // goes on (the book is only read meanwhile). writeWorkTable then waits
    // for it and gives its result (with its message); writingDone() says
    // whether it has ended. False when it cannot start (a thread refused,
    // no connection, the table written already): writeWorkTable writes it.
    bool startWritingWorkTable();
    bool writingDone() const;

    // The rows in the book's order, one at a time, each cell as T_SKANMT_OUT
    // gives it back: the columns KANKOCODE, SIDAY, DENNO, DENMENO, KMCODE,
    // KMNAME, AICODE, AINAME, AIHONAME, TEKIYO, KRKIN, KSKIN, ZAN, in that
    // order. A cell's bytes stay valid until the next call of next().
    class Rows;

    // The costly part of Rows(ctx, range) begun on a thread of its own, with
    // a connection of its own: the first listed account with rows found and
    // its first lines put in order (a busy month's lines are ordered whole),
    // so that a preview's first page does not hold the window meanwhile.
    // done() says when Rows(ctx, range, read) takes it without waiting; a
    // read that goes before then lets its thread end on its own, nobody
    // waiting. The monthly totals must be up to date first (PrepareTotals).
    // Where no thread starts, Rows reads the first rows as Rows(ctx, range).
    class FirstRowsRead {
    public:
        FirstRowsRead(const LedgerContext& ctx, const LedgerRange& range);
        ~FirstRowsRead();
        FirstRowsRead(const FirstRowsRead&) = delete;
        FirstRowsRead& operator=(const FirstRowsRead&) = delete;
        bool done() const;

    private:
        friend class Rows;
        struct State;
        std::shared_ptr<State> state_;
        std::unique_ptr<platform::threads::Thread> thread_;
        quint64 readsBefore_ = 0;  // ledgerReads when the read began
    };

    class Rows {
    public:
        explicit Rows(const GeneralLedgerBook& book);
        // The book's first rows before it is read: each listed account's
        // rows fetched a month at a time through the month-and-account
        // indexes, only as far as they are asked for, so that a preview can
        // cut its first page without waiting for the year. The monthly
        // totals must be up to date (msum_main), as Read brings them. They
        // read through ctx's connection and end early on a database
        // failure (the book's Read then tells why).
        Rows(const LedgerContext& ctx, const LedgerRange& range);
        // As above, the first rows begun by read (once it is done(); before
        // then this waits for it), read on through ctx's connection.
        Rows(const LedgerContext& ctx, const LedgerRange& range, FirstRowsRead& read);
        ~Rows();
        bool next();
        platform::Statement::Cell cell(int col) const;
        // Rows made from a range: goes on with book's rows after the ones
        // handed out so far, once the book's first rows are checked to be
        // the same. False when they differ (the data changed in between):
        // the rows stay as they were, and the caller starts again from the
        // book. False too for rows already from a book.
        bool continueIn(const GeneralLedgerBook& book);

        // Rows made from a range: whether another general ledger was read
        // after they were made and before book (its table, written, then
        // belongs to a later build than book's).
        bool otherReadBefore(const GeneralLedgerBook& book) const;

        static constexpr int kColumns = 13;

    private:
        struct Cursor;
        std::unique_ptr<Cursor> cursor_;
    };

private:
    friend class Rows;
    friend class Reader;
    friend Result<Done> PrintSokanjo(const LedgerContext&, const LedgerRange&, bool);
    struct Data;
    explicit GeneralLedgerBook(const LedgerContext& ctx);
    // Read and writeWorkTable, telling ctx their messages.
    static std::unique_ptr<GeneralLedgerBook> read(const LedgerContext& ctx, const LedgerRange& range,
                                                   bool subsidiaryTotals);
    bool writeTable();
    static void supersedeHeld();
    // Gives the refill up (stopped and rolled back when it runs): the
    // table is left to a later book, and writeWorkTable is done.
    void giveUpTable();
    void dropWriter();
    // A general ledger was read after this one: its table is the later one's.
    bool superseded() const;
    LedgerContext ctx_;  // what the book was read with: the refill's connection
    std::shared_ptr<Data> data_;  // shared with a refill on its thread
    qint64 rows_ = 0;
    quint64 readNumber_ = 0;  // of the reads of general ledgers, from 1
    std::optional<bool> written_;  // the refill's result, once done
    struct Writer;
    std::shared_ptr<Writer> writer_;  // last: joined, or let end on its own, before the book goes
};

// For tests: called on the thread that puts a general ledger's lines in
// order (GeneralLedgerBook::Reader) as it starts, before it orders them
// (empty: none); a test may hold the ordering there. Set while no reader
// orders.
void SetLedgerOrderingHook(std::function<void()> hook);

// Refills T_SKANSUBMT_OUT for the same range, after bringing the monthly
// totals with the sub-accounts' up to date (msum_main); T_SKANMT_OUT is left
// as it was. Failed with a message (the summation's own, the plain box with
// "(PrintMotokanjo)", or CurrencyOverflow's).
Result<Done> PrintMotokanjo(const LedgerContext& ctx, const LedgerRange& range);

// What PrintMotokanjo does, in two parts: the summation on the calling
// thread (PrepareTotals, or on a thread of its own: LedgerTotalsRun), then
// the refill of T_SKANSUBMT_OUT on a thread of its own, through a connection
// of its own to the same file, so that the screens go on answering while a
// long book is read and written. The refill
// reads the lines and writes the rows in one transaction, as PrintMotokanjo
// does, and is counted as a work table's writer (WorkTableWriter) from the
// moment it is made. A reader holding the table (HoldWorkTable) reads its
// rest before the refill starts. Where no thread starts, finish() refills on
// the calling thread.
class SubsidiaryLedgerBuild {
public:
    // The writers at work waited for, then the monthly totals with the
    // sub-accounts' brought up to date. Failed with the summation's message.
    static Result<Done> PrepareTotals(const LedgerContext& ctx, const LedgerRange& range);
    // Starts the refill (PrepareTotals done before).
    SubsidiaryLedgerBuild(const LedgerContext& ctx, const LedgerRange& range);
    // Returns at once: a refill still running is stopped (its statements
    // interrupted, its transaction rolled back, the table left as it was)
    // and ends on its own thread with nobody waiting (threads::letEnd).
    ~SubsidiaryLedgerBuild();
    SubsidiaryLedgerBuild(const SubsidiaryLedgerBuild&) = delete;
    SubsidiaryLedgerBuild& operator=(const SubsidiaryLedgerBuild&) = delete;

    // The refill has ended (finish() then does not wait).
    bool done() const;
    // Waits for the end; done when the table is written, else failed with
    // PrintMotokanjo's message (the plain box with "(PrintMotokanjo)", or
    // CurrencyOverflow's). Later calls give the first one's outcome,
    // without the message.
    Result<Done> finish();

private:
    struct State;
    LedgerContext ctx_;
    LedgerRange range_;
    std::shared_ptr<State> state_;
    std::unique_ptr<WorkTableWriterThread> thread_;
    std::optional<bool> result_;
};

// The monthly totals a ledger's 表示 or 印刷 reads, brought up to date
// (msum_main, what PrepareTotals does) on a thread of its own, through a
// connection of its own to the same file, in one transaction, so that the
// screens go on answering while every month of a large year is summed. It
// holds the work tables' writer lease (WorkTableWriter) from the moment it is
// made: the GUI thread's reads of the books wait for it a turn at a time
// (WorkTablesBeingWritten), as for a work table's writer. The general
// ledger's books held give their tables up first, as in PrepareTotals. Where
// no thread starts, finish() sums on the calling thread.
class LedgerTotalsRun {
public:
    // subsidiary: with the sub-accounts' totals (the subsidiary ledger).
    LedgerTotalsRun(const LedgerContext& ctx, const LedgerRange& range, bool subsidiary);
    // Returns at once: a summation still running is stopped (its statements
    // interrupted, its transaction rolled back, the totals and the months'
    // marks left as they were, so that the next press sums them again) and
    // ends on its own thread with nobody waiting (threads::letEnd).
    ~LedgerTotalsRun();
    LedgerTotalsRun(const LedgerTotalsRun&) = delete;
    LedgerTotalsRun& operator=(const LedgerTotalsRun&) = delete;

    // The summation has ended (finish() then does not wait).
    bool done() const;
    // Waits for the end; done when the totals are up to date, else failed
    // with the summation's message (its own, or CurrencyOverflow's), as
    // PrepareTotals. Later calls give the first one's outcome, without the
    // message.
    Result<Done> finish();

private:
    struct State;
    LedgerContext ctx_;
    LedgerRange range_;
    bool subsidiary_;
    std::shared_ptr<State> state_;
    std::unique_ptr<WorkTableWriterThread> thread_;
    std::optional<bool> result_;
};

// For tests: called on the thread of a LedgerTotalsRun now and then while
// its statements run, with its stop flag, so that a test can hold the
// summation at work (empty: none). Set while no summation runs on a thread.
void SetLedgerTotalsHook(std::function<void(const std::atomic<bool>& stop)> hook);

// Rows of the work table T_SKANMT_OUT or T_SKANSUBMT_OUT; -1 for any other
// name or on a database failure.
qint64 LedgerWorkRowCount(const LedgerContext& ctx, const QString& table);

// The entries of a ledger screen's lists.
struct LedgerMonth {
    QString ym;     // INYM, "yyyy/mm"
    QString label;  // OUTYM, "2010年 4月"
};
struct LedgerAccount {
    QString kmcode;
    QString name;
};

// The context's company's months of T_DAY_INPUT in order, up to the month of
// the fiscal year's last day KIMATU (later months are left out). nullopt on a
// database failure.
std::optional<std::vector<LedgerMonth>> LedgerMonths(const LedgerContext& ctx);

// The accounts a ledger offers, by account number: posting accounts in use
// with a number, never 202, 258 or 355 to 362. nullopt on a database failure.
std::optional<std::vector<LedgerAccount>> LedgerAccounts(const LedgerContext& ctx);

// One line of the ledger line viewer, from the work table of the last build.
struct LedgerViewRow {
    QString date;        // "yyyy/mm/dd"
    QString denno;       // voucher number as stored (no leading zeros)
    QString account;     // general: counter code, "　", counter name; subsidiary: name "／" counter name
    QString tekiyo;
    Currency debit, credit;
    QString subAccount;  // general: the counter sub-account; subsidiary: the line's own, "code name"
};

// The lines of T_SKANMT_OUT (subsidiary: T_SKANSUBMT_OUT) without the
// brought-forward rows, by date and line number. Failed on a database failure
// (no message: the caller names it) or with CurrencyOverflow's message.
Result<std::vector<LedgerViewRow>> LedgerViewRows(const LedgerContext& ctx, bool subsidiary);

// The voucher code DENCODE of the context's company's voucher with the number
// denno (padded to five digits) on the day date. Empty when there is none;
// nullopt on a database failure.
std::optional<QString> LedgerVoucherCode(const LedgerContext& ctx, const QString& date, const QString& denno);
