// Reading bank statement files: one fixture per layout read into its lines,
// the splitting of comma lines, the dates of each layout, and the files that
// are refused (whole, with the line named) or not recognised.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ledger/exchange/bankstatement.h"
#include "platform/clock.h"
#include "platform/cp932.h"

namespace {

// Table-driven Qt tests for the bank statement reader: each _data slot adds named rows, and its
// paired slot pulls one row at a time with QFETCH and checks what the reader returns. Test inputs
// are either fixture files under the bank folder of the build's fixture directory, or bytes made
// on the spot as Shift-JIS (through cp932) or as UTF-16 with a byte order mark, the forms a bank
// hands out. Every read goes through ReadBankStatementFile or ReadBankStatementBytes, and the
// resulting lines are flattened by linesOf so that one QStringList compare checks every field, the
// order and the count at once.
QString fixture(const char* name) { return QStringLiteral(RALVEK_FIXTURES_DIR "/bank/") + QLatin1String(name); }

QStringList linesOf(const BankStatement& s) {
    QStringList out;
    for (const StatementLine& l : s.lines)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(l.fileLine)
                   .arg(l.date, l.description, l.amount, l.withdrawal, l.deposit);
    return out;
}

// Only the encoded bytes are kept, so these tests start from the raw bytes a Shift-JIS statement
// file would hold.
QByteArray sjis(const QString& text) { return platform::cp932::encode(text).bytes; }

// Writes the little-endian mark FF FE, then the string's UTF-16 code units, which is text.size()
// times two bytes.
QByteArray utf16(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

}  // namespace

// Test object with one slot per behaviour; every slot with a _data partner runs once for each row
// that partner adds.
class TestBankStatement : public QObject {
    Q_OBJECT

private slots:
    void everyLayoutReadsItsFixture_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("utf-16, tabs") << "utf16_tab.txt" << "新生銀行"
                                      << QStringList{"3|2010/04/05|01ガソリン代|-5000|5000|",
                                                     "5|2010/04/06|給与振込|200000||200000",
                                                     "6|2010/04/07|３０現金引出|-10000|10,000|"};
        QTest::newRow("cash book") << "cashbook.csv" << "金銭出納帳"
                                   << QStringList{"2|2010/04/01|売上入金|30000||30000",
                                                  "3|2010/04/02|02文具|-1200|1200|"};
        QTest::newRow("quoted, date in three fields")
            << "japannet.csv" << "ジャパンネット銀行"
            << QStringList{"2|2010/01/05|01駐車場代|-1500|1,500|", "3|2010/01/12|振込　ヤマダ|20000||20,000"};
        QTest::newRow("signed amount") << "ebank.csv" << "イーバンク"
                                       << QStringList{"2|2010/01/05|03電話代|-800|-800|",
                                                      "3|2010/01/06|振込 ヤマダ|800||800",
                                                      "4|2010/01/07|利息|0||0"};
        QTest::newRow("era dates") << "smbc.csv" << "三井住友銀行"
                                   << QStringList{"2|2010/01/05|04カード|-3000|3000|",
                                                  "3|2020/05/01|振込|5000||5000"};
        QTest::newRow("comma inside quotes") << "tokyostar.csv" << "東京スター銀行"
                                             << QStringList{"2|2010/01/05|05 振替|-2000|2,000|",
                                                            "3|2010/01/06|入金,ﾔﾏﾀﾞ|3000||3,000"};
        QTest::newRow("end line stops") << "resona.csv" << "りそな銀行"
                                        << QStringList{"2|2010/01/05|06 保険料|-4000|4,000|"};
        QTest::newRow("lines before an indented header")
            << "mufj.csv" << "三菱東京UFJ銀行"
            << QStringList{"3|2010/01/05|07 交際費|-700|700|", "5|2010/01/06|ATM入金|1000||1000",
                           "6|2010/01/07|モニタ24\"型|-100|100|"};
    }
    void everyLayoutReadsItsFixture() {
        QFETCH(QString, file);
        QFETCH(QString, layout);
        QFETCH(QStringList, lines);
        // The fixed clock stays in scope for the whole read, so anything the reader asks of
        // platform::clock sees 2026-12-01 whatever day the test runs.
        platform::FixedClock clock(QDate(2026, 12, 1));
        BankStatement s;
        QString message;
        // fixture takes a const char*, hence the UTF-8 round trip of the row's file name. A
        // successful read must also leave the message empty.
        QCOMPARE(ReadBankStatementFile(fixture(file.toUtf8().constData()), s, &message), StatementRead::Read);
        QCOMPARE(message, QString());
        QCOMPARE(s.layout, layout);
        QCOMPARE(linesOf(s), lines);
    }

    void splitsCommaLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("quoted values") << "\"a\",\"b\",\"c\"" << QStringList{"a", "b", "c"};
        // A quote that does not open a field is kept as an ordinary character, and the comma after
        // it still splits.
        QTest::newRow("quotes inside an unquoted field") << "a\"b,c" << QStringList{"a\"b", "c"};
        QTest::newRow("comma in quotes") << "\"1,500\",x" << QStringList{"1,500", "x"};
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\",x" << QStringList{"say \"hi\"", "x"};
        // Traced: the opening quote starts a quoted field, each "" is one literal quote, and the
        // comma between them is inside the quotes, so the field is a","b and then c.
        QTest::newRow("quoted sequence inside a value") << "\"a\"\",\"\"b\",c" << QStringList{"a\",\"b", "c"};
        QTest::newRow("empty last field") << "a,b," << QStringList{"a", "b", ""};
        QStringList twenty;
        for (int i = 1; i <= 20; ++i) twenty << QString::number(i);
        // Twenty-two values go in and only the first twenty come back, and the split still reports
        // success rather than failing on the extra fields.
        QTest::newRow("more than 20 fields") << twenty.join(u',') + ",21,22" << twenty;
    }
    void splitsCommaLines() {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QStringList got;
        QVERIFY(SplitStatementCsvLine(line, got));
        QCOMPARE(got, fields);
    }

    void readsEachLayoutsDates_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("date");
        const QString smbc = QStringLiteral("年月日（和暦）,お引出し,お預入れ,お取り扱い内容,残高");
        // Era years count from the era's first year: H22 gives 1989+22-1 = 2010; likewise S63
        // gives 1988, R7 gives 2025, T15 gives 1926 and m45 gives 1912, with the small letter read
        // like the capital.
        QTest::newRow("平成") << smbc << "H22.1.5,1,,x,1" << "2010/01/05";
        QTest::newRow("昭和 is not 平成") << smbc << "S63.1.5,1,,x,1" << "1988/01/05";
        QTest::newRow("令和") << smbc << "R7.12.31,1,,x,1" << "2025/12/31";
        QTest::newRow("大正") << smbc << "T15.12.24,1,,x,1" << "1926/12/24";
        QTest::newRow("明治, small letter") << smbc << "m45.7.29,1,,x,1" << "1912/07/29";
        const QString ebank = QStringLiteral("取引日,入出金(円),残高(円),入出金先内容");
        // A six-digit date takes its year from two digits: 10 becomes 2010.
        QTest::newRow("yymmdd") << ebank << "100105,1,1,x" << "2010/01/05";
        QTest::newRow("yyyymmdd") << ebank << "20100105,1,1,x" << "2010/01/05";
        QTest::newRow("three fields")
            << QStringLiteral("操作日(年),操作日(月),操作日(日),a,b,c,d,摘要,出,入") << "2010,1,5,,,,,x,1,"
            << "2010/01/05";
        QTest::newRow("short month and day") << QStringLiteral("日付,引出金額,預入金額,摘要,残高") << "2010/1/5,1,,x,1"
                                             << "2010/01/05";
        QTest::newRow("full-width digits") << QStringLiteral("日付,引出金額,預入金額,摘要,残高")
                                           << "２０１０／０１／０５,1,,x,1" << "2010/01/05";
    }
    void readsEachLayoutsDates() {
        QFETCH(QString, header);
        QFETCH(QString, line);
        QFETCH(QString, date);
        platform::FixedClock clock(QDate(2026, 12, 1));
        BankStatement s;
        // Header and one data line joined by CR LF. The name "f.csv" is only used in messages, and
        // exactly one statement line must come back.
        QCOMPARE(ReadBankStatementBytes(sjis(header + "\r\n" + line + "\r\n"), "f.csv", s), StatementRead::Read);
        QCOMPARE(s.lines.size(), size_t(1));
        QCOMPARE(s.lines[0].date, date);
    }

    // A refused file names its line and yields no line at all; an
    // unrecognised file yields none either.
    void refusesBadFilesWhole_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        const QString head = QStringLiteral("日付,引出金額,預入金額,摘要,残高\r\n2010/01/05,1,,ok,1\r\n");
        const auto refused = int(StatementRead::Refused);
        const auto unknown = int(StatementRead::NotRecognised);
        // February 30 is refused rather than rolled into March.
        QTest::newRow("date that is no day") << sjis(head + "2010/02/30,1,,x,1\r\n") << refused
                                             << "f.csv 3行目: 日付「2010/02/30」は日付として読めません。";
        QTest::newRow("yyyymmdd that is no day, never clamped")
            << sjis("取引日,入出金(円),残高(円),入出金先内容\r\n20100230,1,1,x\r\n") << refused
            << "f.csv 2行目: 日付「20100230」は日付として読めません。";
        QTest::newRow("empty date") << sjis(head + ",1,,x,1\r\n") << refused
                                    << "f.csv 3行目: 日付「」は日付として読めません。";
        QTest::newRow("era letter not known")
            << sjis("年月日（和暦）,a,b,c,d\r\nX22.1.5,1,,x,1\r\n") << refused
            << "f.csv 2行目: 日付「X22.1.5」は日付として読めません。";
        QTest::newRow("amount no number") << sjis(head + "2010/01/06,abc,,x,1\r\n") << refused
                                          << "f.csv 3行目 出金額(2列目): 金額「abc」は数値ではありません。";
        // Amounts as the number boxes read them, never regrouped or rounded.
        QTest::newRow("commas not in threes") << sjis(head + "2010/01/06,\"12,34\",,x,1\r\n") << refused
                                              << "f.csv 3行目 出金額(2列目): 金額「12,34」は数値ではありません。";
        QTest::newRow("a comma after each digit") << sjis(head + "2010/01/06,,\"1,2,3,4\",x,1\r\n") << refused
                                                  << "f.csv 3行目 入金額(3列目): 金額「1,2,3,4」は数値ではありません。";
        QTest::newRow("a fifth decimal") << sjis(head + "2010/01/06,1.00005,,x,1\r\n") << refused
                                         << "f.csv 3行目 出金額(2列目): 金額「1.00005」の小数は4桁までです。";
        // The blank line pushes the bad line to 4. A withdrawal of a single space counts as no
        // amount.
        QTest::newRow("neither amount") << sjis(head + "\r\n2010/01/06, ,,x,1\r\n") << refused
                                        << "f.csv 4行目: 出金額も入金額もありません。";
        // Messages are checked with contains, so these rows give only the tail of the message that
        // names the failing step and the line.
        QTest::newRow("unclosed quote") << sjis(head + "\"2010/01/06,1,,x,1\r\n") << refused
                                        << "(get_Chr34_data)。\r\nf.csv 3行目:";
        QTest::newRow("not Shift-JIS") << sjis(head) + QByteArray("2010/01/06,1,,\x82\x20,1\r\n") << refused
                                       << "(read_file)。\r\nf.csv 3行目:";
        // Not recognised: the message names the file and why.
        const QString noData = QStringLiteral("処理可能なデータが見つかりませんので、取込処理が中止します。\r\nf.csv: ");
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + head.toUtf8() << unknown
                                             << noData + "UTF-8で書かれたファイルは取り込めません。";
        QTest::newRow("UTF-8 without a mark") << head.toUtf8() << unknown
                                              << noData + "UTF-8で書かれたファイルは取り込めません。";
        QTest::newRow("no header") << sjis("2010/01/05,1,,x,1\r\n") << unknown
                                   << noData + "取り込める銀行の明細の見出し行が見つかりません";
        // The blank before the first heading keeps this UTF-16 header from matching its layout.
        QTest::newRow("utf-16 header with a leading blank")
            << utf16(" 取引日\t照会番号\t摘要\r\n2010/01/05\t1\tx\t1\t\r\n") << unknown
            << noData + "新生銀行の明細の見出し行";
        // The extra byte leaves an odd byte count, half a UTF-16 code unit at the end.
        QTest::newRow("utf-16 cut in a character") << utf16("取引日\t照会番号\r\n").append('x') << unknown
                                                   << "(check_cvs_data)。\r\nf.csv: ";
    }
    void refusesBadFilesWhole() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        QFETCH(QString, message);
        BankStatement s;
        QString said;
        // The data column holds the result as an int, so the returned enum is converted to
        // compare.
        QCOMPARE(int(ReadBankStatementBytes(bytes, "f.csv", s, &said)), result);
        QVERIFY(s.lines.empty());
        if (message.isEmpty())
            QCOMPARE(said, QString());
        else
            QVERIFY2(said.contains(message), qPrintable(said));
        // A file that is not recognised must also report the unrecognised layout name, not a
        // leftover or partial layout.
        if (result == int(StatementRead::NotRecognised)) QCOMPARE(s.layout, UnrecognisedLayoutName());
    }

    // Only a regular file is read (a link to one is followed): a FIFO is
    // refused at once, named, never waited on; so is a folder.
    void onlyARegularFileIsRead_data() {
        QTest::addColumn<QString>("standing");
        QTest::addColumn<int>("result");
        QTest::newRow("a link to a statement") << "link" << int(StatementRead::Read);
        QTest::newRow("a FIFO") << "fifo" << int(StatementRead::Refused);
        QTest::newRow("a folder") << "folder" << int(StatementRead::Refused);
    }
    void onlyARegularFileIsRead() {
        QFETCH(QString, standing);
        QFETCH(int, result);
        QTemporaryDir dir;
        // One kind of path per row, all under the same name in a temporary directory that is
        // removed when dir goes out of scope.
        const QString path = dir.filePath(QStringLiteral("meisai.csv"));
        const QString file = fixture("smbc.csv");
        if (standing == u"link") QVERIFY(QFile::link(file, path));
        // Opening a FIFO for reading blocks until a writer appears, and this test never opens one
        // for writing.
        if (standing == u"fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (standing == u"folder") QVERIFY(QDir().mkdir(path));
        BankStatement s;
        QString said;
        ::alarm(60);  // a reader that waits on the FIFO ends the test
        QCOMPARE(int(ReadBankStatementFile(path, s, &said)), result);
        ::alarm(0);
        // A read through the link must give exactly what reading the fixture directly gives.
        if (result == int(StatementRead::Read)) {
            BankStatement direct;
            QCOMPARE(ReadBankStatementFile(file, direct, &said), StatementRead::Read);
            QCOMPARE(linesOf(s), linesOf(direct));
        } else {
            // Refused paths must be named in full in the message, along with the reason that they
            // are not regular files.
            QVERIFY2(said.contains(path) && said.contains(QStringLiteral("通常のファイルではありません")),
                     qPrintable(said));
        }
    }

    // What the amount boxes take as an amount, and only that: the table of
    // the inputs that once slipped through, and the forms a statement writes.
    void readsAmountsAsTheNumberBoxes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");  // empty: refused
        QTest::newRow("plain") << "1500" << "1500";
        QTest::newRow("grouped") << "1,500" << "1500";
        QTest::newRow("full-width") << "１，５００" << "1500";
        QTest::newRow("blanks around") << " 1500　" << "1500";
        QTest::newRow("signed, decimals") << "-1,234,567.5" << "-1234567.5";
        QTest::newRow("plus") << "+5" << "5";
        // Trailing zeros past the fourth decimal are accepted and dropped, while 1.00005 below is
        // refused: only a nonzero fifth decimal fails.
        QTest::newRow("zeros past the fourth decimal") << "1.000000" << "1";
        QTest::newRow("leading zeros") << "0000000000000001" << "1";
        // The top of the accepted range; one more, 1,000,000,000,000, is refused further down.
        QTest::newRow("the largest") << "999,999,999,999" << "999999999999";
        QTest::newRow("12,34") << "12,34" << "";
        QTest::newRow("1,2,3,4") << "1,2,3,4" << "";
        QTest::newRow("1.00005") << "1.00005" << "";
        QTest::newRow("exponent") << "1e3" << "";
        QTest::newRow("circled digits") << "⑫,③④⑤" << "";
        QTest::newRow("superscript") << "²" << "";
        QTest::newRow("two signs") << "--5" << "";
        QTest::newRow("a sign alone") << "-" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("beyond the boxes' range") << "1,000,000,000,000" << "";
        QTest::newRow("far beyond") << "99999999999999999999999" << "";
    }
    void readsAmountsAsTheNumberBoxes() {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QString reason;
        const std::optional<Currency> read = ReadStatementAmount(text, &reason);
        if (value.isEmpty()) {
            QVERIFY2(!read, qPrintable(read ? read->toText() : QString()));
            // The reason quotes the refused text after 「, at least its first 40 characters.
            QVERIFY(reason.contains(QStringLiteral("「") + text.left(40)));
        } else {
            QVERIFY2(read, qPrintable(reason));
            QCOMPARE(read->toText(), value);
        }
    }

    // Lines end in CR LF, LF or CR alone, in both encodings; a CR LF cut
    // between two pieces of the reading is one line end.
    void readsEveryLineEnd_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        const QString mufj = QStringLiteral("日付,引出金額,預入金額,摘要,残高");
        QTest::newRow("CR alone") << sjis(mufj + "\r2010/01/05,1,,a,1\r2010/01/06,,2,b,1\r")
                                  << QStringList{"2|2010/01/05|a|-1|1|", "3|2010/01/06|b|2||2"};
        QTest::newRow("mixed") << sjis(mufj + "\n2010/01/05,1,,a,1\r\n\r2010/01/06,,2,b,1")
                               << QStringList{"2|2010/01/05|a|-1|1|", "4|2010/01/06|b|2||2"};
        QTest::newRow("UTF-16, CR alone")
            << utf16(QStringLiteral("取引日\t照会番号\t摘要\t出\t入\r2010/01/05\t1\tx\t1\t\r"))
            << QStringList{"2|2010/01/05|x|-1|1|"};
        // The first CR LF falls on the end of the first 64 KiB read.
        QString padded = mufj + "\r\n";
        QByteArray bytes = sjis(padded);
        // Each filler line is a valid withdrawal of 1, padded with 60 x's to make it long.
        const QByteArray filler = sjis(QStringLiteral("2010/01/05,1,,") + QString(60, u'x') + ",1\r\n");
        // lines starts at 1 for the header and ends as the file line number of the last filler
        // line.
        int lines = 1;
        // Filler is added only while one more line still fits under 65536 bytes.
        while (bytes.size() + filler.size() < 65536) {
            bytes += filler;
            ++lines;
        }
        const QByteArray last = sjis(QStringLiteral("2010/01/06,,2,"));
        // The y padding is sized so that ",1" ends at byte 65534. The CR then lands at index
        // 65535, the last byte of the first 64 KiB, and the LF at 65536. The z line is therefore
        // file line lines+2, and lines+3 would mean the split CR LF had been counted as two line
        // ends.
        bytes += last + QByteArray(65536 - 1 - bytes.size() - last.size() - 2, 'y') + ",1\r\n2010/01/07,,3,z,1\r\n";
        QCOMPARE(bytes.mid(65535, 2), QByteArray("\r\n"));
        QTest::newRow("CR LF across two pieces")
            << bytes << QStringList{QStringLiteral("%1|2010/01/07|z|3||3").arg(lines + 2)};
    }
    void readsEveryLineEnd() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        BankStatement s;
        QString said;
        QCOMPARE(ReadBankStatementBytes(bytes, "f.csv", s, &said), StatementRead::Read);
        QStringList got = linesOf(s);
        // For the long row, only the final line is compared; the filler lines are not listed in
        // the data.
        if (QString(QTest::currentDataTag()).contains(u"pieces")) got = got.mid(got.size() - 1);
        QCOMPARE(got, lines);
    }

    void charsetFromTheFirstBytes() {
        // Only the leading bytes decide: FF FE gives Unicode and FE FF gives big endian. A full EF
        // BB BF gives UTF-8, while two bytes of that mark fall back to ANSI.
        QCOMPARE(BankFileCharset("\xFF\xFE\x41"), QStringLiteral("Unicode"));
        QCOMPARE(BankFileCharset("\xFE\xFF\x00"), QStringLiteral("Unicode Big Endian"));
        QCOMPARE(BankFileCharset("\xEF\xBB\xBF"), QStringLiteral("UTF-8"));
        QCOMPARE(BankFileCharset("\xEF\xBB"), QStringLiteral("ANSI"));
        // Big endian reads as little endian does.
        const QString text = QStringLiteral("取引日\t照会番号\t摘要\t出\t入\r\n2010/01/05\t1\tx\t1\t\r\n");
        QByteArray be("\xFE\xFF", 2);
        // Each UTF-16 code unit is written high byte first, after the FE FF mark.
        for (QChar c : text) be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        BankStatement s;
        QCOMPARE(ReadBankStatementBytes(be, "f.csv", s), StatementRead::Read);
        QCOMPARE(linesOf(s), QStringList{"2|2010/01/05|x|-1|1|"});
    }
};

// Builds main with a non-GUI application object. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBankStatement)
#include "tst_bankstatement.moc"
