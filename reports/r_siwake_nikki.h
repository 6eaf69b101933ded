#pragma once
// R_SIWAKE_NIKKI: the journal book, printed from T_SIALL_OUT and the header row
// T_PRINTKOMOKU that the journal book screen fills (ledger/books/journalbook.h).

#include <memory>

#include "platform/connection.h"
#include "platform/reportlayout.h"

namespace reports {

// A4 portrait. One group per day voucher, headed by its date and number, with
// one line per journal line: line number, debit account (number and name) and
// amount, credit account and amount, description; a sub-account prints on a
// second line under its account. A side without an account prints empty. Each
// voucher ends with its debit and credit totals, the book with the grand
// totals. The header shows the range of dates and of voucher numbers and the
// company name.
bool BuildSiwakeNikkiReport(platform::Connection& cn, platform::report::Document& doc);

// What BuildSiwakeNikkiReport does, a part at a time: start sets the
// document's header and columns, then each add lays out the next rows of
// the work table, in a statement of its own that has ended when add returns
// (so a caller may let its event loop run between the parts).
class SiwakeNikkiReader {
public:
    // The header and the columns; false on a database failure.
    static bool start(platform::Connection& cn, platform::report::Document& doc);
    // Rows go to doc.table; their texts are kept in doc.storage.
    explicit SiwakeNikkiReader(platform::report::Document& doc);
    ~SiwakeNikkiReader();
    SiwakeNikkiReader(const SiwakeNikkiReader&) = delete;
    SiwakeNikkiReader& operator=(const SiwakeNikkiReader&) = delete;

    // Lays out up to n more rows of the work table, after the last one laid
    // out (by rowid). True while rows may remain; false once they ended or
    // on a database failure (ok() false, the reason in cn.lastError()).
    bool add(platform::Connection& cn, qint64 n);
    bool ok() const;
    // The rows come from table (of T_SIALL_OUT's columns, its rows in the
    // same order from rowid 1) from now on: the first rows of a book read
    // before its work table was whole, then the rest from the work table.
    void readFrom(const QString& table);
    // The rowid of the last row laid out (0: none yet).
    qint64 lastRowid() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace reports
