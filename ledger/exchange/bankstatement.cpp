/*
 * Reads bank statement files one line at a time into StatementLine values.
 * BankStatementReader::open or openBytes picks the encoding from the byte-order mark and
 * recognises the layout by the first seven characters of a header line, reading past any lines
 * before it. next() then returns each following non-blank line, split by tab (UTF-16) or as CSV
 * (CP932), and State::convert turns it into a date, description, withdrawal, deposit and signed
 * amount using the layout's columns and date form. The file is read in fixed-size chunks into
 * State's buffers, so next() continues from where recognition stopped on the same reader.
 * ReadBankStatementFile and ReadBankStatementBytes drive a reader to collect a whole statement,
 * and ReadStatementAmount parses every layout's amounts.
 */
#include "ledger/exchange/bankstatement.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <optional>

#include "kernel/dates.h"
#include "kernel/values.h"
#include "ledger/core/valuecheck.h"
#include "platform/cp932.h"
#include "platform/csv.h"
#include "platform/currency.h"
#include "platform/regularfile.h"

namespace {

// Layout names: a name is what layout() reports and what columnsOf and convert compare against.
const QString kShinsei = QStringLiteral("新生銀行");
const QString kCashBook = QStringLiteral("金銭出納帳");
const QString kJapanNet = QStringLiteral("ジャパンネット銀行");
const QString kEBank = QStringLiteral("イーバンク");
const QString kSmbc = QStringLiteral("三井住友銀行");
const QString kTokyoStar = QStringLiteral("東京スター銀行");
const QString kResona = QStringLiteral("りそな銀行");
const QString kMufj = QStringLiteral("三菱東京UFJ銀行");

// Fields beyond the twentieth are dropped when a line is split, and the longest accepted line is
// sized from this count.
constexpr int kMaxFields = 20;

// Pairs a header key with its layout; one layout can have more than one key (with and without a
// leading quote).
struct Header {
    const QString* layout;
    const char16_t* key;  // the first seven characters of the header line
};

// The CP932 layouts in the order their headers are tested.
const std::array<Header, 8> kHeaders{{
    {&kCashBook, u"年月日（西暦y"},
    {&kJapanNet, u"\"操作日(年)"},
    {&kJapanNet, u"操作日(年),"},
    {&kEBank, u"取引日,入出金"},
    {&kSmbc, u"年月日（和暦）"},
    {&kTokyoStar, u"\"日付\",\"お"},
    {&kResona, u"\"日付\",\"摘"},
    {&kMufj, u"日付,引出金額"},
}};

// Key of the only UTF-16 layout: its header is tab-separated, unlike the CP932 headers.
const char16_t* const kShinseiHeader = u"取引日\t照会番";

// Where each layout takes its values from (field numbers from 1).
struct Columns {
    // Field numbers counted from 1; withdrawal and deposit can be the same field for a layout with
    // a signed amount.
    int description, withdrawal, deposit;
};

// A layout that matches none of these tests, including the unrecognised name, falls through to {4,
// 2, 3}.
Columns columnsOf(const QString& layout) {
    if (layout == kShinsei) return {3, 4, 5};
    if (layout == kCashBook) return {5, 3, 2};
    if (layout == kJapanNet) return {8, 9, 10};
    if (layout == kResona) return {2, 3, 4};
    // イーバンク takes both amounts from field 2.
    if (layout == kEBank) return {4, 2, 2};
    // 三井住友銀行, 東京スター銀行, 三菱東京UFJ銀行.
    return {4, 2, 3};
}

QString field(const QStringList& fields, int number) {
    // A field number past the end of the line gives an empty string, so a short line reads as
    // blank values instead of failing here.
    return number >= 1 && number <= fields.size() ? fields[number - 1] : QString();
}

// Full-width digits and date separators as their half-width forms.
QString narrowDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Only full-width digits, slash, hyphen and full stop are changed; other full-width
        // characters stay, so they fail the date checks later.
        if (u >= 0xFF10 && u <= 0xFF19) c = QChar(u - 0xFF10 + u'0');
        else if (u == 0xFF0F) c = u'/';
        else if (u == 0xFF0D) c = u'-';
        else if (u == 0xFF0E) c = u'.';
    }
    return out;
}

std::optional<QString> realDay(int year, int month, int day) {
    const QDate d(year, month, day);
    // QDate rejects days such as 2023/2/30. The year is held to four digits so the result always
    // has ten characters.
    if (!d.isValid() || year < 1000 || year > 9999) return std::nullopt;
    return d.toString(QStringLiteral("yyyy/MM/dd"));
}

// Reads from one to most ASCII digits of t at pos (moving pos past them) as
// a number; -1 when there is no digit at pos.
int readDigits(QStringView t, qsizetype& pos, int most) {
    int value = 0;
    int count = 0;
    // Stops at most digits, at a non-digit or at the end. For example, "20240105" read with most 4
    // gives 2024 and leaves pos at 4. The caller checks where pos ended.
    while (count < most && pos < t.size() && t[pos] >= u'0' && t[pos] <= u'9') {
        value = value * 10 + (t[pos].unicode() - u'0');
        ++pos;
        ++count;
    }
    return count > 0 ? value : -1;
}

// A Western date written "yyyy/m/d" (also with "-", "." or 年月日 between the
// parts) or "yyyymmdd"; nullopt unless it names a real day.
std::optional<QString> westernDate(const QString& text) {
    const QString trimmed = Trim(narrowDigits(text));
    const QStringView t(trimmed);
    const auto separator = [&](qsizetype pos, char16_t unit) {
        return pos < t.size() && (t[pos] == u'/' || t[pos] == u'.' || t[pos] == u'-' || t[pos] == unit);
    };
    qsizetype pos = 0;
    const int year = readDigits(t, pos, 4);
    // The year must be exactly four digits; "202/1/5" stops with pos at 3 and is refused.
    if (pos != 4) return std::nullopt;
    // Separated form: month and day have one or two digits. After the month, any of "/", ".", "-"
    // or 月 is accepted, a trailing 日 is optional, and nothing else may follow.
    if (separator(pos, u'年')) {
        ++pos;
        const int month = readDigits(t, pos, 2);
        if (month < 0 || !separator(pos, u'月')) return std::nullopt;
        ++pos;
        const int day = readDigits(t, pos, 2);
        if (day < 0) return std::nullopt;
        if (pos < t.size() && t[pos] == u'日') ++pos;
        if (pos != t.size()) return std::nullopt;
        return realDay(year, month, day);
    }
    // Compact form: exactly eight digits and nothing more. "2024015" ends with pos at 7 and is
    // refused.
    const int month = readDigits(t, pos, 2);
    const int day = readDigits(t, pos, 2);
    if (pos != 8 || pos != t.size()) return std::nullopt;
    return realDay(year, month, day);
}

// The date of イーバンク lines goes through the program's date normaliser,
// which also reads "yymmdd"; it clamps months and days, so a date it had to
// change is refused here rather than posted to another day.
std::optional<QString> eBankDate(const QString& text) {
    // Four-digit years are read first; only a six-digit text goes through the normaliser.
    if (std::optional<QString> d = westernDate(text)) return d;
    const QString t = Trim(narrowDigits(text));
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    if (!sixDigits.match(t).hasMatch()) return std::nullopt;
    const QString normalised = FormatDateString(t);
    // Round trip: the normalised text must have ten characters and give back the six digits once
    // its first two characters and slashes are removed; "2024/01/05" for "240105" passes. A date
    // the normaliser changed does not give back the same digits and is refused.
    if (normalised.size() != 10 || normalised.mid(2).remove(u'/') != t) return std::nullopt;
    return westernDate(normalised);
}

// An era date: the era letter (M 明治, T 大正, S 昭和, H 平成, R 令和) and
// "y.m.d" of that era. A year the era never reached (H38) or a day outside
// the era (H31.5.1) is no date: reason then says so.
std::optional<QString> eraDate(const QString& text, QString* reason) {
    // The era letter may be upper or lower case; year, month and day have one or two digits each
    // and are separated only by full stops.
    static const QRegularExpression form(QStringLiteral("^([MTSHRmtshr])(\\d{1,2})\\.(\\d{1,2})\\.(\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(Trim(narrowDigits(text)));
    if (!m.hasMatch()) return std::nullopt;
    static const QString eraNames[] = {QStringLiteral("明治"), QStringLiteral("大正"), QStringLiteral("昭和"),
                                       QStringLiteral("平成"), QStringLiteral("令和")};
    // The pattern admits only these five letters once upper-cased, so era is always a valid index
    // into eraNames.
    const int era = QStringLiteral("MTSHR").indexOf(m.captured(1).toUpper());
    const QString western = valuecheck::EraDay(eraNames[era], m.captured(2).toInt(), m.captured(3).toInt(),
                                               m.captured(4).toInt(), reason);
    // EraDay gives an empty text for an impossible era date and leaves its explanation in reason.
    if (western.isEmpty()) return std::nullopt;
    return western;
}
// Text of the amount's magnitude.
QString absText(Currency c) { return (c.raw() < 0 ? -c : c).toText(); }

const QString kNoData = QStringLiteral("処理可能なデータが見つかりませんので、取込処理が中止します。");
const QString kCheckError = QStringLiteral("ファイルのアクセス中にエラーが発生しました(check_cvs_data)。");
const QString kReadError = QStringLiteral("CSVデータの読み込み中にエラーが発生しました(read_file)。");
const QString kStatementImportError = QStringLiteral("銀行データの取込処理中にエラーが発生しました(cmdStr_Click)。");
const QString kUtf8Reason = QStringLiteral(
    "UTF-8で書かれたファイルは取り込めません。Shift-JIS（CSV）またはUTF-16（テキスト）で保存したファイルを選択して下さい。");
const QString kNoHeaderReason =
    QStringLiteral("取り込める銀行の明細の見出し行が見つかりません（対応していない形式のファイルです）。");

// The longest line read: a statement line of 20 fields, in UTF-16 at most.
constexpr qint64 kMaxLine = 2 * valuecheck::MaxRecordBytes(kMaxFields);
// The piece of the file read at a time.
constexpr qint64 kChunk = 1 << 16;

}  // namespace

// Maps full-width digits, comma, full stop, plus, full-width and Unicode minus, and the
// ideographic space to ASCII, then parses a strict grammar. Every refusal fills reason when it is
// given and returns nullopt.
std::optional<Currency> ReadStatementAmount(const QString& text, QString* reason) {
    const auto refuse = [&](const QString& why) -> std::optional<Currency> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    QString s = text;
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19) c = QChar(char16_t(u - 0xFF10 + u'0'));
        else if (u == 0xFF0C) c = u',';
        else if (u == 0xFF0E) c = u'.';
        else if (u == 0xFF0D || u == 0x2212) c = u'-';
        else if (u == 0xFF0B) c = u'+';
        else if (u == 0x3000) c = u' ';
    }
    s = s.trimmed();
    // The message quotes the text as given, not the mapped form.
    const auto notANumber = [&] { return QStringLiteral("金額「%1」は数値ではありません。").arg(valuecheck::Quote(text)); };
    // [sign] (digits | 1-3 digits (, 3 digits)+) [. digits]
    qsizetype pos = 0;
    QString sign;
    if (pos < s.size() && (s[pos] == u'-' || s[pos] == u'+')) sign = s[pos++];
    const auto isDigit = [&](qsizetype i) { return i < s.size() && s[i] >= u'0' && s[i] <= u'9'; };
    QString whole;
    qsizetype run = 0;
    while (isDigit(pos)) whole += s[pos++], ++run;
    // A comma requires a first run of one to three digits and then groups of exactly three:
    // "1,234,567" gives "1234567", while "12,34" and "1234,567" are refused.
    if (pos < s.size() && s[pos] == u',') {
        if (run < 1 || run > 3) return refuse(notANumber());
        while (pos < s.size() && s[pos] == u',') {
            ++pos;
            for (int k = 0; k < 3; ++k, ++pos) {
                if (!isDigit(pos)) return refuse(notANumber());
                whole += s[pos];
            }
            // A group followed by a fourth digit, as in "1,2345", is refused.
            if (isDigit(pos)) return refuse(notANumber());
        }
    }
    QString fraction;
    // A full stop needs at least one digit after it; ".5" is accepted, because the fraction alone
    // is enough.
    if (pos < s.size() && s[pos] == u'.') {
        ++pos;
        while (isDigit(pos)) fraction += s[pos++];
        if (fraction.isEmpty()) return refuse(notANumber());
    }
    if (pos != s.size() || (whole.isEmpty() && fraction.isEmpty())) return refuse(notANumber());
    // More than four decimals are accepted only when the extra ones are zeros: "1.23450" passes,
    // "1.23456" is refused.
    for (qsizetype i = 4; i < fraction.size(); ++i)
        if (fraction[i] != u'0') return refuse(QStringLiteral("金額「%1」の小数は4桁までです。").arg(valuecheck::Quote(text)));
    fraction.truncate(4);
    // Leading zeros are read as zeros; what is left is held to the range.
    while (whole.size() > 1 && whole.front() == u'0') whole.remove(0, 1);
    const Currency beyond = Currency::fromRaw(INT64_MAX);
    // More than fifteen significant digits are refused before parsing, with the same out-of-range
    // text that CheckAmountValue gives for the largest raw value.
    if (whole.size() > 15) return refuse(valuecheck::CheckAmountValue(beyond, text));
    const std::optional<Currency> value =
        Currency::parse(sign + (whole.isEmpty() ? QStringLiteral("0") : whole) +
                        (fraction.isEmpty() ? QString() : u'.' + fraction));
    if (!value) return refuse(notANumber());
    // A value that parsed is still held to the amount range.
    if (const QString why = valuecheck::CheckAmountValue(*value, text); !why.isEmpty()) return refuse(why);
    return value;
}

// Everything one open reader needs. utf16 chooses which buffer pair (bytes and bytePos, or pending
// and textPos) the lines come from.
struct BankStatementReader::State {
    using Next = BankStatementReader::Next;
    QString fileName;
    QString layout = UnrecognisedLayoutName();
    std::unique_ptr<QIODevice> device;
    bool utf16 = false;
    bool atEnd = false;
    // Counts every physical line taken, the header and blank lines included, so messages give the
    // file's own line number.
    qint64 lineNo = 0;
    // CP932: the bytes read and not yet taken as lines, from bytePos on.
    QByteArray bytes;
    qsizetype bytePos = 0;
    // UTF-16: the text decoded and not yet taken as lines, from textPos on.
    std::optional<QStringDecoder> decoder;
    QString pending;
    qsizetype textPos = 0;
    platform::cp932::Decoder cp932;
    QString text;  // the current line's text
    QStringList fields;

    enum class Raw { Line, End, TooLong, Failed };

    // Reads the next piece of the file; false at its end or on an error.
    bool fill(QByteArray& into, qsizetype& pos, bool& failed) {
        // Drops the consumed bytes before reading, so into holds only the unconsumed tail plus the
        // new chunk, and pos restarts at 0. The first read that gives nothing or an error sets
        // atEnd, and no read happens after that.
        failed = false;
        if (atEnd) return false;
        into.remove(0, pos);
        pos = 0;
        const qsizetype at = into.size();
        into.resize(at + kChunk);
        const qint64 got = device->read(into.data() + at, kChunk);
        into.resize(at + std::max<qint64>(got, 0));
        if (got < 0) failed = true;
        if (got <= 0) atEnd = true;
        return got > 0;
    }

    // Takes the next line of a CP932 file (CR LF, LF or CR ends it); the view
    // stays valid until the next call.
    Raw nextBytes(QByteArrayView& line) {
        for (;;) {
            const char* begin = bytes.constData() + bytePos;
            const qsizetype left = bytes.size() - bytePos;
            qsizetype i = 0;
            while (i < left && begin[i] != '\n' && begin[i] != '\r') ++i;
            // The limit applies to the bytes before the terminator or, when none has arrived yet,
            // to everything buffered, so an unending line is refused once it grows past kMaxLine.
            if (i > kMaxLine) return Raw::TooLong;
            if (i < left) {
                // A CR at the end of what was read may be followed by an LF.
                if (begin[i] == '\r' && i + 1 == left && !atEnd) {
                    bool failed = false;
                    fill(bytes, bytePos, failed);
                    if (failed) return Raw::Failed;
                    continue;
                }
                // The view points into bytes and is invalidated by the next fill.
                line = QByteArrayView(begin, i);
                const bool crlf = begin[i] == '\r' && i + 1 < left && begin[i + 1] == '\n';
                bytePos += i + (crlf ? 2 : 1);
                ++lineNo;
                return Raw::Line;
            }
            // A last line without a terminator is returned whole.
            if (atEnd) {
                if (left == 0) return Raw::End;
                line = QByteArrayView(begin, left);
                bytePos = bytes.size();
                ++lineNo;
                return Raw::Line;
            }
            bool failed = false;
            fill(bytes, bytePos, failed);
            if (failed) return Raw::Failed;
        }
    }

    // Takes the next line of a UTF-16 file into text.
    Raw nextText() {
        for (;;) {
            const QChar* begin = pending.constData() + textPos;
            const qsizetype left = pending.size() - textPos;
            qsizetype i = 0;
            while (i < left && begin[i] != u'\n' && begin[i] != u'\r') ++i;
            // kMaxLine is in bytes and each UTF-16 unit is two bytes.
            if (2 * i > kMaxLine) return Raw::TooLong;
            if (i < left || atEnd) {
                // End only when nothing is left and the file is exhausted.
                if (i == left && left == 0) return Raw::End;
                if (i < left && begin[i] == u'\r' && i + 1 == left && !atEnd) {
                    if (!decodeMore()) return Raw::Failed;
                    continue;
                }
                text = QString(begin, i);
                const bool crlf = i < left && begin[i] == u'\r' && i + 1 < left && begin[i + 1] == u'\n';
                // At the end of the file without a terminator i equals left, so the step is capped
                // at left to stay inside pending.
                textPos += std::min(left, i + (crlf ? 2 : 1));
                ++lineNo;
                return Raw::Line;
            }
            if (!decodeMore()) return Raw::Failed;
        }
    }
    // The decoder keeps a code unit cut at a chunk boundary for the next piece. At the end of the
    // file nothing new is added but true is still returned, and atEnd then ends nextText's loop.
    bool decodeMore() {
        QByteArray piece;
        qsizetype none = 0;
        bool failed = false;
        fill(piece, none, failed);
        if (failed) return false;
        pending.remove(0, textPos);
        textPos = 0;
        pending += decoder->decode(piece);
        return !decoder->hasError();
    }

    // Recognises the layout: the lines up to the header are read.
    StatementRead recognise(qint64 size, QString* message) {
        char head[3] = {};
        // peek does not consume, so the ANSI path reads the file from its first byte.
        const qint64 got = device->peek(head, 3);
        const QString charset = BankFileCharset(QByteArray(head, int(std::max<qint64>(got, 0))));
        const auto notRecognised = [&](const QString& reason) {
            if (message) *message = valuecheck::RefusalText(kNoData, fileName, 0, QString(), reason);
            return StatementRead::NotRecognised;
        };
        if (charset == u"UTF-8")
            return notRecognised(kUtf8Reason);
        if (charset.startsWith(u"Unicode")) {
            // An odd byte count means a character was cut off.
            if (size % 2 != 0) {
                if (message) *message = kCheckError + QStringLiteral("\r\n%1: UTF-16の文字として読めません。").arg(fileName);
                return StatementRead::NotRecognised;
            }
            utf16 = true;
            // Skips the two-byte mark before decoding.
            device->skip(2);
            decoder.emplace(charset == u"Unicode Big Endian" ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
            for (;;) {
                const Raw r = nextText();
                if (r == Raw::End) break;
                if (r == Raw::Failed) {
                    if (message)
                        *message = kCheckError + QStringLiteral("\r\n%1 %2行目: UTF-16の文字として読めません。")
                                                     .arg(fileName)
                                                     .arg(lineNo + 1);
                    return StatementRead::NotRecognised;
                }
                if (r == Raw::TooLong) return tooLong();
                // Lines before the header are read and passed over; the header line itself is
                // consumed, so next() starts after it.
                if (text.left(7) == QStringView(kShinseiHeader)) {
                    layout = kShinsei;
                    return StatementRead::Read;
                }
            }
            return notRecognised(QStringLiteral("新生銀行の明細の見出し行（取引日、照会番号…）が見つかりません。"));
        }
        for (;;) {
            QByteArrayView raw;
            const Raw r = nextBytes(raw);
            if (r == Raw::End) break;
            if (r == Raw::Failed) return notRecognised(QStringLiteral("ファイルを読み込めません。"));
            if (r == Raw::TooLong) return tooLong();
            // A line that is not valid CP932 is not refused while looking for the header; it is
            // also tried as UTF-8 below, so a UTF-8 file without its mark gets the UTF-8 reason
            // instead of the no-header one.
            if (cp932.decode(raw, text)) {
                const QString key = Trim(text).left(7);
                for (const Header& h : kHeaders) {
                    if (key == QStringView(h.key)) {
                        layout = *h.layout;
                        return StatementRead::Read;
                    }
                }
            }
            // A header written in UTF-8 without its mark: said as such.
            const QString key = Trim(QString::fromUtf8(raw)).left(7);
            for (const Header& h : kHeaders)
                if (key == QStringView(h.key)) return notRecognised(kUtf8Reason);
        }
        return notRecognised(kNoHeaderReason);
    }

    StatementRead tooLong() {
        // lineNo + 1 because the overlong line was never counted. The text goes to lastMessage,
        // and open and next copy it to the caller.
        lastMessage = valuecheck::RefusalText(kReadError, fileName, lineNo + 1, QString(),
                                              valuecheck::LineTooLongReason(kMaxLine));
        return StatementRead::Refused;
    }
    QString lastMessage;

    Next refuse(const QString& what, const QString& operation, QString* message) {
        // Uses lineNo, which already counts the line just taken.
        if (message) *message = operation + QStringLiteral("\r\n%1 %2行目: %3").arg(fileName).arg(lineNo).arg(what);
        return Next::Refused;
    }
    // Converts the split line into a statement line.
    Next convert(const QStringList& fields, StatementLine& s, QString* message) {
        const auto refuseLine = [&](const QString& what) { return refuse(what, kStatementImportError, message); };
        // An amount is named by its column too.
        const auto refuseAmount = [&](int column, const QString& name, const QString& what) {
            if (message)
                *message = valuecheck::RefusalText(kStatementImportError, fileName, lineNo,
                                                   QStringLiteral("%1(%2列目)").arg(name).arg(column), what);
            return Next::Refused;
        };
        // Any field missing from the line reads as empty through field().
        const Columns c = columnsOf(layout);
        // Clears the previous line's values so nothing carries over.
        s = StatementLine();
        s.fileLine = int(lineNo);
        s.description = field(fields, c.description);

        const QString f1 = field(fields, 1);
        std::optional<QString> date;
        QString dateReason;
        // The split-field date takes year, month and day from fields 1 to 3; the era layout and
        // the signed-amount layout have their own readers, and every other layout reads a Western
        // date from field 1.
        if (layout == kJapanNet) {
            bool y = false, m = false, d = false;
            const int year = Trim(narrowDigits(f1)).toInt(&y);
            const int month = Trim(narrowDigits(field(fields, 2))).toInt(&m);
            const int day = Trim(narrowDigits(field(fields, 3))).toInt(&d);
            if (y && m && d) date = realDay(year, month, day);
        } else if (layout == kEBank) {
            date = eBankDate(f1);
        } else if (layout == kSmbc) {
            date = eraDate(f1, &dateReason);
        } else {
            date = westernDate(f1);
        }
        if (!date) {
            // For the split-field date the message shows the three fields joined by slashes.
            const QString shown =
                layout == kJapanNet ? f1 + u'/' + field(fields, 2) + u'/' + field(fields, 3) : f1;
            if (!dateReason.isEmpty()) return refuseLine(dateReason);
            return refuseLine(QStringLiteral("日付「%1」は日付として読めません。").arg(valuecheck::Quote(shown)));
        }
        // The description is stored as the journal line's: held to the rules
        // of typed text.
        if (const QString reason = valuecheck::CheckText(s.description); !reason.isEmpty())
            return refuseLine(QStringLiteral("摘要") + reason);
        s.date = *date;

        QString reason;
        if (layout == kEBank) {
            const QString signedAmount = field(fields, 2);
            const std::optional<Currency> value = ReadStatementAmount(signedAmount, &reason);
            if (!value) return refuseAmount(2, QStringLiteral("入出金額"), reason);
            // The amount keeps its sign. The original text goes to withdrawal when negative and to
            // deposit otherwise, so get_kamoku_code can tell the side.
            s.amount = value->toText();
            (value->raw() < 0 ? s.withdrawal : s.deposit) = signedAmount;
        } else {
            s.withdrawal = field(fields, c.withdrawal);
            s.deposit = field(fields, c.deposit);
            // The withdrawal wins when both columns are filled, and its column is the one named in
            // a refusal.
            const bool out = !Trim(s.withdrawal).isEmpty();
            const QString& amountText = out ? s.withdrawal : s.deposit;
            if (!out && Trim(amountText).isEmpty()) return refuseLine(QStringLiteral("出金額も入金額もありません。"));
            const std::optional<Currency> value = ReadStatementAmount(amountText, &reason);
            if (!value)
                return refuseAmount(out ? c.withdrawal : c.deposit, out ? QStringLiteral("出金額") : QStringLiteral("入金額"),
                                    reason);
            // A withdrawal gives its magnitude with a leading minus and a deposit its magnitude,
            // so a deposit written "-300" is stored as 300.
            s.amount = (out ? QStringLiteral("-") : QString()) + absText(*value);
        }
        return Next::Line;
    }

    Next next(StatementLine& line, QString* message) {
        for (;;) {
            if (utf16) {
                const Raw r = nextText();
                if (r == Raw::End) return Next::End;
                if (r == Raw::TooLong) {
                    tooLong();
                    if (message) *message = lastMessage;
                    return Next::Refused;
                }
                if (r == Raw::Failed)
                    return refuse(QStringLiteral("UTF-16の文字として読めません。"),
                                  QStringLiteral("CSVデータの読み込み中にエラーが発生しました(get_Unicode_data)。"), message);
                // Blank lines are skipped but still counted in lineNo.
                if (Trim(text).isEmpty()) continue;
                // Tab-separated; fields past the twentieth are dropped.
                fields = text.split(u'\t').mid(0, kMaxFields);
                return convert(fields, line, message);
            }
            QByteArrayView raw;
            const Raw r = nextBytes(raw);
            if (r == Raw::End) return Next::End;
            if (r == Raw::TooLong) {
                tooLong();
                if (message) *message = lastMessage;
                return Next::Refused;
            }
            if (r == Raw::Failed) return refuse(QStringLiteral("ファイルを読み込めません。"), kReadError, message);
            if (!cp932.decode(raw, text))
                return refuse(QStringLiteral("Shift-JISの文字として読めないバイトがあります。"), kReadError, message);
            if (Trim(text).isEmpty()) continue;
            if (!SplitStatementCsvLine(text, fields))
                return refuse(QStringLiteral("引用符で始まる値が閉じられていません。"),
                              QStringLiteral("CSVデータの読み込み中にエラーが発生しました(get_Chr34_data)。"), message);
            // The end line of this layout: what follows it is not read.
            if (layout == kResona && field(fields, 1).isEmpty()) return Next::End;
            return convert(fields, line, message);
        }
    }
};

BankStatementReader::BankStatementReader() : d_(std::make_unique<State>()) {}
BankStatementReader::~BankStatementReader() = default;

QString BankStatementReader::layout() const { return d_->layout; }
QString BankStatementReader::fileName() const { return d_->fileName; }

StatementRead BankStatementReader::open(const QString& path, QString* message) {
    if (message) message->clear();
    // Each open starts a fresh State, so one reader can be opened again; the previous device goes
    // with the old State.
    d_ = std::make_unique<State>();
    d_->fileName = QFileInfo(path).fileName();
    auto file = std::make_unique<QFile>();
    switch (platform::OpenRegularFile(path, *file)) {
        case platform::RegularOpen::Opened:
            break;
        case platform::RegularOpen::NotRegular:
            if (message)
                *message = valuecheck::RefusalText(kReadError, path, 0, QString(), platform::NotRegularFileReason());
            return StatementRead::Refused;
        default:
            if (message)
                *message = valuecheck::RefusalText(kNoData, path, 0, QString(),
                                                   QStringLiteral("ファイルを開けません（%1）。").arg(file->errorString()));
            return StatementRead::NotRecognised;
    }
    // The size is taken before the file moves into the State.
    const qint64 size = file->size();
    d_->device = std::move(file);
    const StatementRead r = d_->recognise(size, message);
    // recognise gives Refused only from tooLong, whose text is in lastMessage.
    if (r == StatementRead::Refused && message) *message = d_->lastMessage;
    // Whenever recognition fails, layout() reports the unrecognised name.
    if (r != StatementRead::Read) d_->layout = UnrecognisedLayoutName();
    return r;
}

// Same steps as open, over an in-memory buffer and with the given file name in messages.
StatementRead BankStatementReader::openBytes(const QByteArray& bytes, const QString& fileName, QString* message) {
    if (message) message->clear();
    d_ = std::make_unique<State>();
    d_->fileName = fileName;
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    d_->device = std::move(buffer);
    const StatementRead r = d_->recognise(bytes.size(), message);
    if (r == StatementRead::Refused && message) *message = d_->lastMessage;
    if (r != StatementRead::Read) d_->layout = UnrecognisedLayoutName();
    return r;
}

BankStatementReader::Next BankStatementReader::next(StatementLine& line, QString* message) {
    return d_->next(line, message);
}

namespace {

StatementRead readAll(BankStatementReader& reader, StatementRead opened, BankStatement& out, QString* message) {
    out = BankStatement();
    out.layout = reader.layout();
    // The layout is copied even when opening failed, so out then carries the unrecognised name and
    // no lines.
    if (opened != StatementRead::Read) return opened;
    for (;;) {
        StatementLine line;
        switch (reader.next(line, message)) {
            case BankStatementReader::Next::Line:
                out.lines.push_back(std::move(line));
                break;
            case BankStatementReader::Next::End:
                return StatementRead::Read;
            case BankStatementReader::Next::Refused:
                // A refusal clears the lines, so out holds either every line or none.
                out.lines.clear();
                return StatementRead::Refused;
        }
    }
}

}  // namespace

QString UnrecognisedLayoutName() { return QStringLiteral("未確認"); }

// Only the byte-order mark decides. Without a mark the text is "ANSI", and the reader then decodes
// it as CP932.
QString BankFileCharset(const QByteArray& head) {
    if (head.startsWith("\xFF\xFE")) return QStringLiteral("Unicode");
    if (head.startsWith("\xFE\xFF")) return QStringLiteral("Unicode Big Endian");
    if (head.startsWith("\xEF\xBB\xBF")) return QStringLiteral("UTF-8");
    return QStringLiteral("ANSI");
}

bool SplitStatementCsvLine(const QString& line, QStringList& fields) {
    fields.clear();
    platform::csv::Reader reader(platform::csv::Rule::LenientLine);
    std::vector<QStringView> values;
    qsizetype pos = 0;
    // Exactly one record is read from the line; anything else gives false, which next reports as
    // an unclosed quote.
    if (reader.next(line, pos, true, values) != platform::csv::Reader::Step::Record) return false;
    const size_t n = std::min(values.size(), size_t(kMaxFields));
    fields.reserve(qsizetype(n));
    for (size_t k = 0; k < n; ++k) fields << values[k].toString();
    return true;
}

// Reads the whole statement from memory into out; the result is that of opening or of the first
// refusal.
StatementRead ReadBankStatementBytes(const QByteArray& bytes, const QString& fileName, BankStatement& out,
                                     QString* message) {
    BankStatementReader reader;
    const StatementRead opened = reader.openBytes(bytes, fileName, message);
    return readAll(reader, opened, out, message);
}

StatementRead ReadBankStatementFile(const QString& path, BankStatement& out, QString* message) {
    BankStatementReader reader;
    const StatementRead opened = reader.open(path, message);
    return readAll(reader, opened, out, message);
}
