#pragma once
// Creation of the missing day vouchers of the context's company, run by the
// daily entry screen when the main menu or the input/output menu opens it.
//
// Every calendar day of a company has one day voucher (T_SIWAKE). The first
// voucher of a company, "00001", is dated on the fiscal start day and opens
// with the cash account's opening balance and opening rate (GetKisyuzan).
// Then every day after the company's last voucher up to the earlier of today
// (platform::Clock) and the end of the input range gets the next voucher, with
// the last voucher's closing balance as both balances, rate 0, KESSAN "0" and
// today as INDAY. Each new voucher at once receives a zero-amount journal line
// (SetSiwakeMeisaiData) for every scheduled pattern of the company: SETID "2"
// on every voucher, SETID "4" on the voucher whose day of month equals SETPT
// read as a number (a SETPT that is no number schedules nothing). SETID "1"
// patterns are chosen by hand and never added here.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "kernel/outcome.h"
#include "ledger/core/context.h"
#include "ledger/core/vouchers.h"

// Creates the missing day vouchers and their scheduled pattern lines, then
// returns the company's voucher range (GetMinMaxSiwakeDenCode). kisyu is the company's fiscal start day
// (KISYU) and siinlday the last day that may be entered (SIINLDAY), "yyyy/mm/dd".
//
// Runs inside the caller's transaction (as a savepoint of its own): returns
// the range when everything was written and the range was read again; when
// failed it carries its message and has written nothing, and the caller rolls
// back and does not open the screen. The message is
// "仕訳伝票の新規登録中にエラーが発生しました(make_new_siwake_data)。", except where
// a service it called has told its own (a failed first voucher, opening
// balance, numbering, pattern line or voucher range).
Result<VoucherRange> make_new_siwake_data(const LedgerContext& ctx, const QString& kisyu,
                                          const QString& siinlday);

// The same creation for an import: the missing day vouchers up to day
// ("yyyy/mm/dd", whatever today is), each later voucher carrying the last
// voucher's closing balance and rate, with its scheduled pattern lines dated
// by its own day and month; then the voucher range. A day that is no valid
// date creates nothing and fails. Same savepoint and messages as above; the
// messages are told to the context, nullopt after a failure.
std::optional<VoucherRange> CreateDayVouchersThrough(const LedgerContext& ctx, const QString& kisyu,
                                                     const QString& day);

// The creation of CreateDayVouchersThrough repeated for the lines of one
// import, inside the import's transaction: the scheduled patterns and their
// accounts are read once, and the company's last voucher is kept between
// calls and read again only when a voucher of a higher code appeared
// meanwhile (a full day's further voucher), so that a new day costs its own
// inserts. No savepoint of its own and no voucher range: the import rolls
// everything back at its first failure.
class DayVoucherRun {
public:
    // kisyu: the fiscal start (KISYU), "yyyy/mm/dd". carryRate: each new
    // voucher takes the last voucher's rate (an import), else rate 0 (the
    // daily entry).
    DayVoucherRun(const LedgerContext& ctx, const QString& kisyu, bool carryRate = true);
    ~DayVoucherRun();

    // Creates the missing day vouchers up to day, as CreateDayVouchersThrough
    // does. False after its message.
    bool through(const QString& day);

    // A voucher the last call created after the company's last voucher, with
    // the number of its scheduled lines (its lines are numbered 1 to lines).
    // The first voucher of a company that had none is not among them.
    struct Created {
        QString day;
        QString code;
        int lines = 0;
    };
    const std::vector<Created>& created() const;
    // DENDAY of the company's last voucher, once a call has succeeded.
    QString lastDay() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// After the journal CSV import has written the file's lines with the file's
// voucher codes (the staging table T_SIMEISAI_FUKYU still holding them), gives
// every imported day its own vouchers and carries the cash, as the other
// imports leave their days:
//   * every day from the fiscal start kisyu through the last imported day has
//     a voucher afterwards, whatever codes the file's lines carry: a new one
//     holds the cash before it (the company's first the opening cash and
//     rate) and takes the file's lowest code of its day where no voucher and
//     no line of another day carries it, else a new code; no pattern line is
//     added, since the file holds the day's lines;
//   * a day whose lines outside its vouchers are more than its vouchers have
//     room for (999 lines each) gets further vouchers, the codes its lines
//     carry first, as the bank import spans a heavy day;
//   * the codes are then put into the order of the days where they are not
//     (ledger lines follow their voucher's new code), since the highest code
//     is taken as the latest day;
//   * a line of an imported day that sits in no voucher of its day moves into
//     them, numbered on from their highest line (DayLineNumbers): a line
//     under a code of another day's voucher, or under a code no voucher
//     carries (kUnplacedLineMark in front: the import's mark for a line whose
//     code and number a line of another month holds); the lines are walked a
//     batch at a time, so memory stays small for any file;
//   * from the earlier of carryFrom and the first imported or created day on,
//     the cash is carried through the vouchers (CarryDayCash below).
// days: the imported days ("yyyy/mm/dd"), ascending. Runs inside the
// import's transaction; false after a failure (a service's message, or none
// for a failed statement: the connection's lastError() tells).
bool SettleImportedDays(const LedgerContext& ctx, const QString& kisyu, const QStringList& days,
                        const QString& carryFrom);

// The day vouchers and their journal lines whose cash chain CarryDayCash
// walks: the current year's, or the previous year's copies kept by the
// year-end. Fixed table names, never a user's text.
struct CashChainTables {
    QString vouchers = QStringLiteral("T_SIWAKE");
    QString lines = QStringLiteral("T_SI_MEISAI");
};
inline const CashChainTables kPreviousYearCashChain{QStringLiteral("BT_SIWAKE"),
                                                    QStringLiteral("BT_SI_MEISAI")};

// The day's cash as a running sum, for the context's company's vouchers dated
// on or after from ("yyyy/mm/dd"; empty: every voucher): each voucher's cash
// before the day (YDAYZAN) is the cash after the voucher before it (whatever
// days lie between) and its cash after the day (DAYZAN) that plus what the
// day's lines debit to the cash account (KOCODE "004") less what they credit
// to it; further vouchers of a day hold the day's balances. The cash before
// the first voucher carried is the DAYZAN of the last voucher dated before
// from; where there is none, opening when given (the opening cash), else that
// voucher's own YDAYZAN. Summed in checked arithmetic: a sum past what an
// amount holds throws CurrencyOverflow before any balance is written. Only
// the balances that change are written. Runs inside the caller's
// transaction; false after a failed statement (no message: the connection's
// lastError() tells).
bool CarryDayCash(const LedgerContext& ctx, const QString& from,
                  std::optional<Currency> opening = std::nullopt, const CashChainTables& tables = {});

// What the journal CSV import puts in front of a line's voucher code when
// another stored line holds its code and line number: a code no voucher
// carries (it sorts before every digit and is left alone when the settling
// renumbers vouchers), so that the settling places the line by its day.
inline const QString kUnplacedLineMark = QStringLiteral("!");

// The days a dated journal line may carry: those the daily entry accepts,
// from the fiscal start (KISYU) through the last day of the input range
// (SIINLDAY; three months after KIMATU when the row holds none).
struct EntryDays {
    QString first;  // "yyyy/mm/dd"
    QString last;
};
// The range of the company row in WK_COMPANY; nullopt when it cannot be read
// or holds no real day.
std::optional<EntryDays> CurrentEntryDays(const LedgerContext& ctx);
// The range of a company row's KISYU, KIMATU and SIINLDAY as stored;
// nullopt when KISYU or KIMATU is no real day.
std::optional<EntryDays> EntryDaysOf(const QString& kisyu, const QString& kimatu, const QString& siinlday);

// Why a journal line a reader takes is refused although each of its values
// passes: its month DATEYM is not the month of its day SIDAY, its day lies
// outside days, or (month given, "yyyy/mm") it belongs to another month than
// the one the file holds. The column and the reason; nullopt when the line
// fits. An undated line fits only when undatedFits.
struct LineRefusal {
    QString column;
    QString reason;
};
std::optional<LineRefusal> DatedLineRefusal(const QString& siDay, const QString& dateYm, const EntryDays& days,
                                            const QString& month, bool undatedFits);
