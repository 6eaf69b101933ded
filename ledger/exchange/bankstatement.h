#pragma once
// Bank statement files: recognising which of the eight layouts a file has and
// reading its statement lines. Nothing here writes to the database.
//
// Encodings, by the file's first bytes:
//   FF FE        UTF-16 little endian, lines split at tabs ("新生銀行");
//   FE FF        UTF-16 big endian, read the same way;
//   EF BB BF     UTF-8: refused, whatever it holds;
//   anything     CP932 (Shift-JIS), lines split at commas.
//
// The CP932 layouts are recognised by the first seven characters of a line
// (blanks at both ends removed), tested in this order:
//   "金銭出納帳"         年月日（西暦y
//   "ジャパンネット銀行"   "操作日(年)   or   操作日(年),
//   "イーバンク"         取引日,入出金
//   "三井住友銀行"       年月日（和暦）
//   "東京スター銀行"     "日付","お
//   "りそな銀行"         "日付","摘
//   "三菱東京UFJ銀行"    日付,引出金額
// and the UTF-16 layout by a line that starts with 取引日, a tab and 照会番
// (not trimmed). Lines before the header line are skipped; the header line is
// not a statement line; blank lines are skipped. A "りそな銀行" line whose
// first field is empty ends the statement.
//
// Comma splitting follows RFC 4180 field by field: a field that starts with a
// double quote runs to its closing quote (a doubled quote inside is one
// quote, commas inside belong to the field); any other field runs to the next
// comma, quotes inside it staying as they are. Only the first 20 fields count.
//
// Line ends may be CR LF, LF or CR alone. The file is read a piece at a
// time (BankStatementReader), so that a statement of any size takes the same
// memory; the import posts each line as it is read, inside its transaction.
// A line that cannot be read (not CP932 or UTF-16, an unclosed quote, longer
// than any statement line), a date that is no real day (an era date of a year
// its era never reached), an amount that is no number (read as the number
// boxes read typed amounts: see ReadStatementAmount) or beyond what the
// amount boxes accept, a description the value check refuses
// (ledger/core/valuecheck.h), or a line with neither a withdrawal nor a
// deposit refuses the whole file with a message naming the file and its line.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "platform/currency.h"

// The layout name of a file that is not recognised.
QString UnrecognisedLayoutName();

// One statement line, converted.
struct StatementLine {
    int fileLine = 0;    // the line's number in the file, from 1
    QString date;        // "yyyy/mm/dd"
    QString description; // the description field as it stands
    QString amount;      // decimal text, negative for a withdrawal
    QString withdrawal;  // the withdrawal text as read (empty: none)
    QString deposit;     // the deposit text as read (empty: none)
};

struct BankStatement {
    QString layout;  // one of the eight layout names, or UnrecognisedLayoutName()
    std::vector<StatementLine> lines;
};

enum class StatementRead {
    Read,           // a layout was recognised and every line read
    NotRecognised,  // UTF-8, no known header, or the file cannot be opened
    Refused,        // a recognised file with a line that cannot be read
};

// "Unicode", "Unicode Big Endian", "UTF-8" or "ANSI", from the first bytes.
QString BankFileCharset(const QByteArray& head);

// Splits one CP932-layout line into its fields (at most 20). False when a
// quoted field is not closed.
bool SplitStatementCsvLine(const QString& line, QStringList& fields);

// An amount of a statement, read by the rule of the amount boxes: blanks
// around it ignored, full-width digits, signs, comma and point read as their
// half-width forms (no other character counts as a digit), an optional sign,
// the digits plain or grouped by commas in threes ("1,500"), an optional
// point with at most four decimals (further zeros pass). "12,34", "1,2,3,4",
// "1.00005" and "1e3" are no amount. nullopt with reason set (quoting text)
// when the text is no amount or beyond the amount boxes' range.
std::optional<Currency> ReadStatementAmount(const QString& text, QString* reason = nullptr);

// Reads a statement file one line at a time. open() recognises the layout
// and stops after the header line; next() gives the statement lines in file
// order. The memory it takes does not grow with the file.
class BankStatementReader {
public:
    BankStatementReader();
    ~BankStatementReader();
    BankStatementReader(const BankStatementReader&) = delete;
    BankStatementReader& operator=(const BankStatementReader&) = delete;

    // Read: a layout was recognised. NotRecognised: UTF-8, no known header,
    // a file that cannot be opened (message: what to tell the user, naming
    // the file and the reason). Refused: the file cannot be read as a
    // statement (a line too long, not a regular file), message said so.
    StatementRead open(const QString& path, QString* message);
    // The same for a statement in memory; fileName names it in messages.
    StatementRead openBytes(const QByteArray& bytes, const QString& fileName, QString* message);

    // The layout recognised by open().
    QString layout() const;
    // The file's name as messages give it.
    QString fileName() const;

    enum class Next { Line, End, Refused };
    // The next statement line (Line), the end of the statement (End), or a
    // line that refuses the file (Refused, message set).
    Next next(StatementLine& line, QString* message);

private:
    struct State;
    std::unique_ptr<State> d_;
};

// Reads the whole statement in bytes into out (tests, small files);
// fileName names the file in messages. On NotRecognised and Refused, message
// (when given) receives what to tell the user.
StatementRead ReadBankStatementBytes(const QByteArray& bytes, const QString& fileName, BankStatement& out,
                                     QString* message = nullptr);
// The same for a file.
StatementRead ReadBankStatementFile(const QString& path, BankStatement& out, QString* message = nullptr);
