#pragma once
// R_KANJYOMOTOTYO (総勘定元帳) and R_HOJOMOTOTYO (総勘定補助元帳): the ledgers,
// printed from the work tables T_SKANMT_OUT and T_SKANSUBMT_OUT that the
// ledger builds fill (ledger/books/ledgerbooks.h) and the header row T_PRINTKOMOKU
// (items 6 and 7: the first and last month's labels).
//
// A4 portrait. One group per account (per sub-account for the subsidiary
// ledger), each on its own page, in the order the build wrote the rows: the
// heading names the account, then the brought-forward row ("繰越残高" with its
// balance), the lines with their date "yy.mm.dd", voucher number, counter
// account, description, debit, credit and running balance, and a total line
// of the debits and credits. The page header shows the title, the months, the
// company and its fiscal period; the footer the page number.

#include <memory>

#include "ledger/books/ledgerbooks.h"
#include "platform/connection.h"
#include "platform/reportlayout.h"

namespace reports {

bool BuildRKanjyoMotoTyo(platform::Connection& cn, platform::report::Document& doc);
bool BuildRHojoMotoTyo(platform::Connection& cn, platform::report::Document& doc);

// R_KANJYOMOTOTYO laid out from a general ledger held in memory rather than
// from T_SKANMT_OUT: the same rows make the same document, added a slice at
// a time, so that its first pages can be cut before the table is written.
class KanjyoMotoTyoFromBook {
public:
    explicit KanjyoMotoTyoFromBook(const GeneralLedgerBook& book);
    // Laid out from the book's first rows before it is read, through ctx's
    // connection (GeneralLedgerBook::Rows(ctx, range)); continueIn hands
    // over to the book.
    KanjyoMotoTyoFromBook(const LedgerContext& ctx, const LedgerRange& range);
    // The same, from the first rows read has begun (GeneralLedgerBook::Rows).
    KanjyoMotoTyoFromBook(const LedgerContext& ctx, const LedgerRange& range,
                          GeneralLedgerBook::FirstRowsRead& read);
    // Goes on with book's rows after the ones laid out so far; false when
    // the book does not begin with them (see Rows::continueIn).
    bool continueIn(const GeneralLedgerBook& book);
    // See Rows::otherReadBefore.
    bool otherReadBefore(const GeneralLedgerBook& book) const;
    ~KanjyoMotoTyoFromBook();
    // The header and the columns, as BuildRKanjyoMotoTyo sets them (the
    // company and T_PRINTKOMOKU read through cn); false on a database failure.
    static bool start(platform::Connection& cn, platform::report::Document& doc);
    // Adds up to the next rows rows to doc's table; false once every row is added.
    bool add(platform::report::Document& doc, qint64 rows);

private:
    struct Layout;
    std::unique_ptr<Layout> layout_;
};

// What BuildRHojoMotoTyo does, a part at a time: start sets the document's
// header and columns, then each add lays out the next rows of
// T_SKANSUBMT_OUT, in a statement of its own that has ended when add returns
// (so a caller may let its event loop run between the parts).
class HojoMotoTyoReader {
public:
    // The header and the columns; false on a database failure.
    static bool start(platform::Connection& cn, platform::report::Document& doc);
    HojoMotoTyoReader();
    ~HojoMotoTyoReader();
    HojoMotoTyoReader(const HojoMotoTyoReader&) = delete;
    HojoMotoTyoReader& operator=(const HojoMotoTyoReader&) = delete;

    // Lays out up to n more rows of the work table into doc, after the last
    // one laid out (by rowid). True while rows may remain; false once they
    // ended or on a database failure (ok() false, the reason in
    // cn.lastError()).
    bool add(platform::Connection& cn, platform::report::Document& doc, qint64 n);
    bool ok() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace reports
