/*
 * Parses and writes comma-separated values. Reader::next reads one record from text at pos and
 * fills values with views into the text, or into the reader's reused copies when a value needs
 * rewriting; those copies are overwritten by the next call. When the text may be cut off and final
 * is false, it returns NeedMore without moving pos, so the caller can extend the text and call
 * again. Rule::Records reads records ended by line breaks and counts lines; the other rules read
 * the whole text as one line. appendQuoted writes the quoting that next reads back.
 */
#include "platform/csv.h"

#include <algorithm>

namespace platform::csv {

Reader::Step Reader::fail(Fault fault, QStringView text, qsizetype recordStart, qint64 line, qsizetype at) {
    fault_ = fault;
    faultLine_ = line;
    // A record starts at a line's start; only a quoted value breaks a line
    // inside it, and only its line feeds count.
    const QStringView before = text.sliced(recordStart, at - recordStart);
    const qsizetype feed = before.lastIndexOf(u'\n');
    // The column is 1-based and counts from the last line feed before at, or from the record
    // start. For example, a record at 10 with a fault at 14 and no feed gives column 5.
    faultColumn_ = (feed < 0 ? at - recordStart : at - recordStart - feed - 1) + 1;
    return Step::Fault;
}

// The value of a quoted value's inner text (its doubled quotes made single)
// followed by after, held in one of the reader's copies.
QStringView Reader::keep(QStringView quoted, QStringView after) {
    // Copies are kept across calls, so their buffers are reused.
    if (used_ == copies_.size()) copies_.emplace_back();
    QString& copy = copies_[used_++];
    copy.resize(0);
    for (qsizetype from = 0;;) {
        const qsizetype q = quoted.indexOf(u'"', from);
        if (q < 0) {
            copy.append(quoted.sliced(from));
            break;
        }
        // quoted holds only doubled quotes: each pass keeps one quote and skips its twin. For
        // example, a""b gives a"b.
        copy.append(quoted.sliced(from, q + 1 - from));  // one quote of the pair
        from = q + 2;
    }
    copy.append(after);
    return copy;
}

Reader::Step Reader::next(QStringView text, qsizetype& pos, bool final, std::vector<QStringView>& values) {
    values.clear();
    used_ = 0;
    fault_ = Fault::None;
    const bool records = rule_ == Rule::Records;
    const QChar* c = text.data();
    const qsizetype n = text.size();
    const qsizetype recordStart = pos;
    qsizetype i = pos;
    qint64 line = line_;
    recordLine_ = line_;
    // Only Records can run out of text between records; the other rules always read one record.
    if (records && i >= n) return final ? Step::End : Step::NeedMore;
    const auto lineEnd = [&](qsizetype at) { return records && (c[at] == u'\n' || c[at] == u'\r'); };
    for (;;) {
        if (i < n && c[i] == u'"') {
            // A quoted value: to its closing quote, a doubled quote being one quote.
            const qint64 openedAt = line;
            const qsizetype open = i;
            const qsizetype start = ++i;
            bool doubled = false;
            qsizetype q;
            for (;;) {
                q = text.indexOf(u'"', i);
                if (q < 0) break;
                if (q + 1 < n && c[q + 1] == u'"') {
                    doubled = true;
                    i = q + 2;
                    continue;
                }
                // A closing quote that ends the text might be the first half of a doubled quote.
                if (q + 1 == n && !final) return Step::NeedMore;  // a doubled quote cut in two?
                break;
            }
            if (q < 0) {
                if (!final) return Step::NeedMore;
                return fail(Fault::UnclosedQuote, text, recordStart, openedAt, open);
            }
            // Line feeds inside a quoted value still advance the line count used for later faults
            // and for line_.
            if (records) line += std::count(c + start, c + q, u'\n');
            QStringView value = text.sliced(start, q - start);
            i = q + 1;
            if (rule_ == Rule::LenientLine) {
                qsizetype comma = text.indexOf(u',', i);
                if (comma < 0) comma = n;
                // LenientLine joins any text between the closing quote and the comma to the value.
                // For example, "ab"c gives abc.
                if (doubled || comma > i) value = keep(value, text.sliced(i, comma - i));
                i = comma;
            } else {
                if (doubled) value = keep(value, {});
                // The next character must be seen before the value can be judged.
                if (i >= n && !final) return Step::NeedMore;
                if (i < n && c[i] != u',' && !lineEnd(i))
                    return fail(Fault::AfterQuote, text, recordStart, line, i);
            }
            values.push_back(value);
        } else if (rule_ == Rule::QuotedLine) {
            // QuotedLine refuses any value that is not quoted.
            return fail(Fault::BareValue, text, recordStart, line, i);
        } else {
            const qsizetype start = i;
            if (records) {
                while (i < n && c[i] != u',' && !lineEnd(i)) {
                    if (c[i] == u'"') return fail(Fault::QuoteInBare, text, recordStart, line, i);
                    ++i;
                }
                if (i >= n && !final) return Step::NeedMore;
            } else {
                i = text.indexOf(u',', i);
                if (i < 0) i = n;
            }
            values.push_back(text.sliced(start, i - start));
        }
        if (i >= n) {
            if (!records) {
                pos = i;
                return Step::Record;
            }
            // Only a final text reaches here in Records. A last record with no line break is
            // refused and reported at its start.
            return fail(Fault::Unfinished, text, recordStart, recordLine_, recordStart);
        }
        if (c[i] == u',') {
            ++i;
            // Records refuses a trailing comma. The other rules loop once more and read an empty
            // last value, so a, gives a and an empty value.
            if (records && i >= n) {
                if (!final) return Step::NeedMore;
                return fail(Fault::Unfinished, text, recordStart, recordLine_, recordStart);
            }
            continue;
        }
        // The line end of the record (Rule::Records).
        if (c[i] == u'\r' && i + 1 == n && !final) return Step::NeedMore;  // CR LF cut in two?
        // CR LF is one line end; a lone CR or a lone LF also ends the record.
        if (c[i] == u'\r' && i + 1 < n && c[i + 1] == u'\n') ++i;
        pos = i + 1;
        line_ = line + 1;
        return Step::Record;
    }
}

void appendQuoted(QString& out, QStringView value) {
    out += u'"';
    for (qsizetype from = 0;;) {
        const qsizetype q = value.indexOf(u'"', from);
        if (q < 0) {
            out += value.sliced(from);
            break;
        }
        // Each quote is written twice. For example, a"b becomes "a""b".
        out += value.sliced(from, q + 1 - from);
        out += u'"';
        from = q + 1;
    }
    out += u'"';
}

void appendQuoted(QByteArray& out, QByteArrayView value) {
    out += '"';
    for (qsizetype from = 0;;) {
        const qsizetype q = value.indexOf('"', from);
        if (q < 0) {
            out += value.sliced(from);
            break;
        }
        out += value.sliced(from, q + 1 - from);
        out += '"';
        from = q + 1;
    }
    out += '"';
}

}  // namespace platform::csv
