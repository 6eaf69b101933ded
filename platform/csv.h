#pragma once

// The one reader and writer of comma-separated values with quotes that every
// file of the program uses (journal CSV pairs, backup and conversion sets,
// bank statements). A value is written quoted with its quotes doubled; the
// reader takes records one after the other from decoded text, as views into
// that text, and names the line and column of a fault.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

namespace platform::csv {

// How the values of a record are read.
enum class Rule {
    // Bare or quoted values; a record ends at CR, LF or CR LF; a quoted value
    // may hold line breaks; a quote inside a bare value, or anything but a
    // comma or a line end after a closing quote, is a fault; a text that ends
    // inside a record (without its line end) is a fault.
    Records,
    // The text is one line, one record: every value quoted (an empty value is
    // "" too), commas between them and nothing else.
    QuotedLine,
    // The text is one line, one record, read as leniently as the banks write
    // it: a quote opens a value only at its start, the text after its closing
    // quote up to the next comma belongs to the value, and a quote inside a
    // bare value is text. Only a quote left open is a fault.
    LenientLine,
};

enum class Fault {
    None,
    UnclosedQuote,  // a quoted value not closed before the end of the text
    AfterQuote,     // something other than a comma or a line end after a closing quote
    QuoteInBare,    // a quote inside a value that did not start with one
    BareValue,      // a value without quotes where every value is quoted
    Unfinished,     // the text ends inside a record (Rule::Records)
};

class Reader {
public:
    enum class Step {
        Record,    // values hold the record; pos is past it
        NeedMore,  // the text ends where the record may go on: call again with more text, from pos
        End,       // no more records (Rule::Records, final text only)
        Fault,     // fault(), faultLine(), faultColumn() say what and where
    };

    explicit Reader(Rule rule) : rule_(rule) {}

    // Reads the record that starts at pos of text into values. final says that
    // text is all there is; without it a record the text may cut is NeedMore
    // (nothing is consumed). Views into text, or into the reader's own copies
    // where quotes were doubled, stay valid until the next call.
    Step next(QStringView text, qsizetype& pos, bool final, std::vector<QStringView>& values);

    // The line (from 1) of the next record to read; the line rules count a
    // line feed inside a quoted value too. Set it for a text that starts
    // further down a file (the line rules read one line a call).
    qint64 line() const { return line_; }
    void setLine(qint64 line) { line_ = line; }
    // The line where the last record read (or the one at fault) starts.
    qint64 recordLine() const { return recordLine_; }

    Fault fault() const { return fault_; }
    qint64 faultLine() const { return faultLine_; }
    qint64 faultColumn() const { return faultColumn_; }  // characters from the line's start, from 1

private:
    Step fail(Fault fault, QStringView text, qsizetype recordStart, qint64 line, qsizetype at);
    QStringView keep(QStringView quoted, QStringView after);

    Rule rule_;
    qint64 line_ = 1;
    qint64 recordLine_ = 1;
    Fault fault_ = Fault::None;
    qint64 faultLine_ = 0;
    qint64 faultColumn_ = 0;
    std::vector<QString> copies_;
    size_t used_ = 0;
};

// Appends value quoted, each quote in it doubled.
void appendQuoted(QString& out, QStringView value);
void appendQuoted(QByteArray& out, QByteArrayView value);

}  // namespace platform::csv
