// The CSV reader and writer every file of the program goes through: the
// quoting rules of each of its three rules, where a fault is named, CP932
// text whose trail bytes look like ASCII, and records read from text that
// arrives in pieces.

#include "platform/csv.h"

#include <QtTest>

#include "platform/cp932.h"

using platform::csv::Fault;
using platform::csv::Reader;
using platform::csv::Rule;
using Records = QList<QStringList>;

Q_DECLARE_METATYPE(Rule)
Q_DECLARE_METATYPE(Fault)

namespace {

struct Outcome {
    Records records;
    Fault fault = Fault::None;
    qint64 line = 0;
    qint64 column = 0;
};

// Every record of text. With cut >= 0 (Rule::Records only) the reader first
// sees the text up to cut as not final, then the whole text, as a file read
// in chunks gives it.
Outcome readAll(Rule rule, const QString& text, qsizetype cut = -1) {
    Outcome out;
    Reader reader(rule);
    std::vector<QStringView> values;
    qsizetype pos = 0;
    for (;;) {
        const bool partial = cut >= 0 && pos <= cut;
        const QStringView seen = partial ? QStringView(text).first(cut) : QStringView(text);
        const Reader::Step step = reader.next(seen, pos, !partial, values);
        if (step == Reader::Step::NeedMore) {
            if (!partial) return {{}, Fault::None, -1, -1};  // never on the final text
            cut = -1;
            continue;
        }
        if (step == Reader::Step::End) break;
        if (step == Reader::Step::Fault) {
            out.fault = reader.fault();
            out.line = reader.faultLine();
            out.column = reader.faultColumn();
            break;
        }
        QStringList record;
        for (const QStringView v : values) record << v.toString();
        out.records << record;
        if (rule != Rule::Records) break;  // one line, one record
    }
    return out;
}

QString cp932Text(const QByteArray& bytes) {
    const std::optional<QString> text = platform::cp932::decode(bytes);
    return text ? *text : QStringLiteral("<not CP932>");
}

}  // namespace

class TestCsv : public QObject {
    Q_OBJECT

private slots:
    void read_data() {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QByteArray>("bytes");  // CP932
        QTest::addColumn<Records>("records");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<qint64>("column");
        const auto row = [](const char* name, Rule rule, const QByteArray& bytes, const Records& records,
                            Fault fault = Fault::None, qint64 line = 0, qint64 column = 0) {
            QTest::newRow(name) << rule << bytes << records << fault << line << column;
        };
        const Rule R = Rule::Records, Q = Rule::QuotedLine, L = Rule::LenientLine;
        // Records: bare or quoted values, records ending at CR, LF or CR LF.
        row("quoted and bare", R, "\"a\",b\r\n1,\"2\"\n", {{"a", "b"}, {"1", "2"}});
        row("doubled quotes", R, "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}});
        row("commas inside quotes", R, "\"1,000\",\",\"\n", {{"1,000", ","}});
        row("empty values", R, ",\"\",\n", {{"", "", ""}});
        row("a lone CR ends a record", R, "a\rb\r\n", {{"a"}, {"b"}});
        row("empty text", R, "", {});
        row("line breaks inside quotes", R, "\"a\r\nb\",\"c\nd\"\nx\n", {{"a\r\nb", "c\nd"}, {"x"}});
        row("line counted through a quoted break", R, "\"a\nb\",c\n1,\"x\"y\n", {{"a\nb", "c"}}, Fault::AfterQuote,
            3, 6);
        row("quote left open", R, "a\nb,\"c\nd\n", {{"a"}}, Fault::UnclosedQuote, 2, 3);
        row("quote inside a bare value", R, "ab\"c\n", {}, Fault::QuoteInBare, 1, 3);
        row("text after a closing quote", R, "x,\"a\" ,b\n", {}, Fault::AfterQuote, 1, 6);
        row("no line end after the last record", R, "a\nb,c", {{"a"}}, Fault::Unfinished, 2, 1);
        row("a comma at the end of the text", R, "a,", {}, Fault::Unfinished, 1, 1);
        // 表 (95 5C) and ソ (83 5C) end in the byte of a backslash; 能 (94 5C) too.
        row("CP932 trail bytes of backslash", R, "\"\x95\x5C\",\x83\x5C\r\n\"\x94\x5C\"\"\x83\x5C\"\n",
            {{"表", "ソ"}, {"能\"ソ"}});
        // QuotedLine: a line of a backup set.
        row("quoted line", Q, "\"a\",\"b\"\"c\",\"\"", {{"a", "b\"c", ""}});
        row("quoted line CR inside quotes", Q, "\"a\rb\",\"\x95\x5C\"", {{"a\rb", "表"}});
        row("quoted line empty", Q, "", {}, Fault::BareValue, 1, 1);
        row("quoted line bare value", Q, "\"a\",b", {}, Fault::BareValue, 1, 5);
        row("quoted line ending in a comma", Q, "\"a\",", {}, Fault::BareValue, 1, 5);
        row("quoted line text after quote", Q, "\"a\"x", {}, Fault::AfterQuote, 1, 4);
        row("quoted line left open", Q, "\"a\",\"b\"\"", {}, Fault::UnclosedQuote, 1, 5);
        // LenientLine: a line of a bank statement.
        row("lenient text after quote", L, "\"1,000\"\x89\x7e,\"a\"\"b\"c", {{"1,000円", "a\"bc"}});
        row("lenient quote in bare value", L, "a\"b,c", {{"a\"b", "c"}});
        row("lenient trailing comma", L, "a,", {{"a", ""}});
        row("lenient empty line", L, "", {{""}});
        row("lenient left open", L, "a,\"b", {}, Fault::UnclosedQuote, 1, 3);
    }
    void read() {
        QFETCH(Rule, rule);
        QFETCH(QByteArray, bytes);
        QFETCH(Records, records);
        QFETCH(Fault, fault);
        QFETCH(qint64, line);
        QFETCH(qint64, column);
        const QString text = cp932Text(bytes);
        const Outcome whole = readAll(rule, text);
        QCOMPARE(whole.records, records);
        QCOMPARE(whole.fault, fault);
        QCOMPARE(whole.line, line);
        QCOMPARE(whole.column, column);
        if (rule != Rule::Records) return;
        // Cut anywhere, the records and the fault are those of the whole text.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            const Outcome pieces = readAll(rule, text, cut);
            QVERIFY2(pieces.records == whole.records && pieces.fault == whole.fault && pieces.line == whole.line &&
                         pieces.column == whole.column,
                     qPrintable(QStringLiteral("cut at %1").arg(cut)));
        }
    }

    // The line of each record, as messages about a record name it.
    void recordLines() {
        const QString text = QStringLiteral("a\r\n\"b\nc\"\rd\n");
        Reader reader(Rule::Records);
        std::vector<QStringView> values;
        qsizetype pos = 0;
        QList<qint64> lines;
        while (reader.next(text, pos, true, values) == Reader::Step::Record) lines << reader.recordLine();
        QCOMPARE(lines, (QList<qint64>{1, 2, 4}));
        QCOMPARE(reader.line(), 5);
    }

    // What the writer quotes the reader reads back the same, as text and as
    // CP932 bytes.
    void writeReadBack() {
        const QStringList values{"", "plain", "say \"hi\"", "\"", "1,000", "a\r\nb", "表ソ\\"};
        QString text;
        for (const QString& v : values) {
            if (!text.isEmpty()) text += u',';
            platform::csv::appendQuoted(text, v);
        }
        QCOMPARE(text.left(23), QStringLiteral("\"\",\"plain\",\"say \"\"hi\"\"\""));
        QCOMPARE(readAll(Rule::QuotedLine, text).records, Records{values});
        QCOMPARE(readAll(Rule::Records, text + QStringLiteral("\r\n")).records, Records{values});

        QByteArray bytes;
        for (const QString& v : values) {
            if (!bytes.isEmpty()) bytes += ',';
            platform::csv::appendQuoted(bytes, platform::cp932::encode(v).bytes);
        }
        QCOMPARE(bytes, platform::cp932::encode(text).bytes);
    }
};

QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
