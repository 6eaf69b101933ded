/*
 * Checks values read from files or other programs before they are stored, each check returning a
 * refusal reason for the user or the empty text when the value passes. Text checks count the CP932
 * length in one pass and call the CP932 encoder only for text that holds a character other than
 * ASCII or half-width kana. Amount, whole-number and rate checks share one plain-decimal shape
 * test, and amounts are then held to Currency's entry range. Date checks refuse days that do not
 * exist rather than moving them. ReadFileBounded loads a regular file in chunks and stops at the
 * first line over its limit.
 */
#include "ledger/core/valuecheck.h"

#include <QDate>
#include <QFile>

#include "kernel/dates.h"
#include "platform/cp932.h"
#include "platform/cp932rules.h"
#include "platform/currency.h"
#include "platform/regularfile.h"

namespace valuecheck {

namespace {

bool isControl(char16_t u) { return u < 0x20 || u == 0x7F; }

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// An optional "-", digits, and an optional "." with digits.
bool isPlainDecimal(QStringView text) {
    // A leading "-" is skipped, so "-" alone fails: no digit follows it. "-1." fails as well,
    // because a "." must have digits after it.
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    const qsizetype intStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == intStart) return false;
    if (i == text.size()) return true;
    if (text[i] != u'.') return false;
    const qsizetype fracStart = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i > fracStart && i == text.size();
}

QString notANumber(QStringView text) {
    return QStringLiteral("「%1」は数値ではありません。").arg(Quote(text));
}

}  // namespace

QString Quote(QStringView value) {
    QString out;
    const bool cut = value.size() > kQuotedChars;
    qsizetype n = cut ? kQuotedChars : value.size();
    // With 40 kept characters and a high surrogate at index 39, only 39 are kept, so a surrogate
    // pair is never split.
    if (cut && value[n - 1].isHighSurrogate()) --n;  // never half a character
    out.reserve(n + 1);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = value[i].unicode();
        // Control characters become their Control Pictures: CR (0x0D) becomes U+240D and DEL
        // becomes U+2421.
        if (u < 0x20) out += QChar(char16_t(0x2400 + u));
        else if (u == 0x7F) out += QChar(char16_t(0x2421));
        else out += value[i];
    }
    if (cut) out += QChar(0x2026);
    return out;
}

QString CheckText(QStringView text, int maxBytes) {
    // One pass: control characters, the CP932 length (ASCII and half-width
    // kana one byte, every other character CP932 holds two) and whether the
    // text needs the full character check.
    qint64 bytes = 0;
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The first control character ends the check and is shown as four upper-case hex digits,
        // so a tab is shown as U+0009.
        if (isControl(u)) {
            return QStringLiteral("「%1」にタブや改行などの制御文字(U+%2)があります。")
                .arg(Quote(text))
                .arg(QString::number(uint(u), 16).toUpper().rightJustified(4, u'0'));
        }
        if (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) {
            bytes += 1;
        } else {
            plain = false;
            // A surrogate pair counts as one two-byte character: the high half adds 2 and the low
            // half adds nothing.
            if (!c.isLowSurrogate()) bytes += 2;
        }
    }
    if (!plain) {
        const QString whole = text.toString();
        // Text is refused when CP932 cannot encode it or when any character makes
        // platform::turnsAsciiInCp932 true. The message is refusedCharacter's when it names one,
        // otherwise the general one.
        if (!platform::cp932::canEncode(whole) || std::any_of(whole.begin(), whole.end(), [](QChar c) {
                return platform::turnsAsciiInCp932(c);
            })) {
            const std::optional<platform::TextRefusal> refused = platform::refusedCharacter(whole);
            return QStringLiteral("「%1」: ").arg(Quote(text)) +
                   (refused ? refused->message
                            : QStringLiteral("Shift-JIS(CP932)で表せない文字があります。"));
        }
    }
    // The length is judged only after the characters, so unencodable text reports its character
    // rather than its length.
    if (bytes > maxBytes) {
        return QStringLiteral("「%1」は%2バイトを超えています。").arg(Quote(text)).arg(maxBytes);
    }
    return QString();
}

QString CheckAmount(QStringView text, bool emptyAsZero) {
    if (text.isEmpty() && emptyAsZero) return QString();
    if (text.size() > 40 || !isPlainDecimal(text)) return notANumber(text);
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) {
        // Index point + 5 is the fifth decimal, and only zeros may follow the fourth: "1.23450"
        // passes but "1.23451" is refused.
        for (qsizetype i = point + 5; i < text.size(); ++i)
            if (text[i] != u'0') return QStringLiteral("金額「%1」の小数は4桁までです。").arg(Quote(text));
    }
    const std::optional<Currency> value = Currency::parse(text);
    // Decimal text that Currency::parse cannot read is checked as the raw maximum, so the message
    // is the range refusal.
    if (!value) return CheckAmountValue(Currency::fromRaw(INT64_MAX), text);
    return CheckAmountValue(*value, text);
}

QString CheckAmountValue(Currency value, QStringView text) {
    const Currency limit = Currency::fromYen(Currency::kMaxEnteredYen);
    if (value > limit || value < -limit) {
        return QStringLiteral("金額「%1」は入力できる範囲(%2 から %3)を超えています。")
            .arg(Quote(text), (-limit).toDisplay(0), limit.toDisplay(0));
    }
    return QString();
}

QString CheckWholeNumber(QStringView text, bool emptyAsZero) {
    if (text.isEmpty() && emptyAsZero) return QString();
    const QString reason = CheckAmount(text, false);
    if (!reason.isEmpty()) return reason;
    const std::optional<Currency> value = Currency::parse(text);
    // CheckAmount has already passed, so parse succeeded here. A remainder modulo kScale means a
    // fraction: "3.5" is refused and "3.0" passes.
    if (value->raw() % Currency::kScale != 0) return QStringLiteral("「%1」は整数ではありません。").arg(Quote(text));
    return QString();
}

QString CheckRate(QStringView text, bool emptyAsZero) {
    if (text.isEmpty() && emptyAsZero) return QString();
    // Rates get only the shape and length test, with no range.
    if (text.size() > 40 || !isPlainDecimal(text)) return notANumber(text);
    return QString();
}

QString CheckDate(QStringView text) {
    QString digits;
    for (const QChar c : text)
        if (isDigit(c)) digits += c;
    if (digits.size() < 5) return QString();
    // The same reading as FormatDateString, without its clamping.
    const QString normalised = FormatDateString(text.toString());
    // The year comes from the normalised text, but month and day come from the digits as written.
    // "2000/02/30" gives digits "20000230", month 02 and day 30, which QDate refuses.
    const int year = normalised.left(4).toInt();
    const bool longForm = digits.size() > 6;
    const int month = digits.mid(longForm ? 4 : 2, 2).toInt();
    const QString dayText = digits.mid(longForm ? 6 : 4, 2);
    const int day = dayText.toInt();
    if (!QDate(year, month, day).isValid() || year < 1) {
        return QStringLiteral("日付「%1」はない日です。").arg(Quote(text));
    }
    return QString();
}

QString CheckDay(QStringView text) {
    if (text.isEmpty()) return QString();
    // Exactly ten characters are needed, so "2000/2/3" is refused even though the day exists.
    if (text.size() != 10 || !QDate::fromString(text.toString(), QStringLiteral("yyyy/MM/dd")).isValid())
        return QStringLiteral("日付「%1」はない日です。").arg(Quote(text));
    return QString();
}

QString EraDay(const QString& eraName, int eraYear, int month, int day, QString* reason) {
    const QString western = EraDayToWestern(eraName, eraYear, month, day);
    // The reason is written only when the conversion fails and a reason pointer is given.
    if (western.isEmpty() && reason) {
        *reason = QStringLiteral("日付「%1%2年%3月%4日」はない日です。").arg(eraName).arg(eraYear).arg(month).arg(day);
    }
    return western;
}

QString RefusalText(const QString& heading, const QString& file, qint64 line, const QString& column,
                    const QString& reason) {
    QString text = heading + QStringLiteral("\r\n") + file;
    // A line number of zero or less is left out.
    if (line > 0) text += QStringLiteral(" %1行目").arg(line);
    if (!column.isEmpty()) text += QLatin1Char(' ') + column;
    return text + QStringLiteral(": ") + reason;
}

BoundedRead ReadFileBounded(const QString& path, qint64 maxLineBytes, QByteArray& bytes, qint64* badLine) {
    QFile file;
    // A path that is not a regular file returns NotRegular without being read. Any other failed
    // open result returns CannotOpen.
    switch (platform::OpenRegularFile(path, file)) {
        case platform::RegularOpen::Opened:
            break;
        case platform::RegularOpen::NotRegular:
            return BoundedRead::NotRegular;
        default:
            return BoundedRead::CannotOpen;
    }
    bytes.clear();
    // The buffer is reserved only for sizes from 1 byte up to under 1 GiB; otherwise it grows by
    // one chunk at a time.
    if (file.size() > 0 && file.size() < (qint64(1) << 30)) bytes.reserve(file.size());
    constexpr qint64 kChunk = 1 << 20;
    qint64 line = 1;
    qint64 lineLength = 0;
    for (;;) {
        const qsizetype start = bytes.size();
        // The buffer grows by 1 MiB, the read fills its tail and is then trimmed to the bytes
        // read; a read of 0 bytes ends the loop.
        bytes.resize(start + kChunk);
        const qint64 got = file.read(bytes.data() + start, kChunk);
        if (got < 0) return BoundedRead::CannotRead;
        bytes.resize(start + got);
        if (got == 0) break;
        // lineLength carries across chunks, so a line that spans two chunks is measured whole.
        // Only "\n" resets it; "\r" counts toward the length.
        for (qsizetype i = start; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ++line;
                lineLength = 0;
            } else if (++lineLength > maxLineBytes) {
                if (badLine) *badLine = line;
                // The buffer is cleared so that a refused file returns no partial content.
                bytes.clear();
                return BoundedRead::LineTooLong;
            }
        }
    }
    return BoundedRead::Read;
}

QString LineTooLongReason(qint64 maxLineBytes) {
    return QStringLiteral("行が長すぎます(%1バイトを超えています)。").arg(maxLineBytes);
}

}  // namespace valuecheck
