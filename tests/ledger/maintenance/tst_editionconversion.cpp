// The conversion set of the Chinese-language edition on a copy of the shipped
// database: transfer codes both ways, what the export writes, export then
// import (rate 100 gives the data back, another rate converts the amounts),
// the Chinese forms, and damaged sets that leave the company as it was.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QtTest>
#include <memory>

#include "gui/common/outcomeboxes.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/period.h"
#include "ledger/core/vouchers.h"
#include "ledger/entry/day.h"
#include "ledger/entry/dayregistration.h"
#include "ledger/entry/daytotals.h"
#include "ledger/maintenance/textbackup.h"
#include "ledger/statements/monthlystatements.h"
#include "ledger/yearend/editionconversion.h"
#include "ledger/yearend/previousyear.h"
#include "platform/connection.h"
#include "platform/cp932.h"
#include "platform/msgbox.h"
#include "support/hostilevalues.h"
#include "support/peakmemory.h"
#include "support/refusingfolders.h"
#include "support/shownoutcome.h"
#include "support/testenv.h"

using platform::ScriptedMsgBox;

namespace {

// The current company's name in the main menu's list, which the screens pass.
const QString kCompanyName = QStringLiteral("変換商店");

// The context of the program's connection and the session's company, as a
// screen hands it to the engine.
LedgerContext sessionContext() {
    return LedgerContext(gcnKaikei, TheSession().cid());
}

bool exec(const QString& sql, const QVariantList& params = {}) {
    if (gcnKaikei->exec(sql, params)) return true;
    qWarning() << sql << gcnKaikei->lastError().text();
    return false;
}

QVariant scalar(const QString& sql) {
    return gcnKaikei->scalar(sql).value_or(QVariant());
}

// Every row of every catalogued table, in a fixed order.
QStringList dump() {
    QStringList out;
    const auto tables = gcnKaikei->query(QStringLiteral("SELECT KEISIKI FROM T_BACKUP ORDER BY SEQNO"));
    for (const platform::Row& t : *tables) {
        const auto rows =
            gcnKaikei->query(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(t.text(0)));
        for (const platform::Row& r : *rows) {
            QString line = t.text(0);
            for (int i = 0; i < r.size(); ++i) line += QLatin1Char('|') + r.value(i).toString();
            out << line;
        }
    }
    return out;
}

// The lines of a set file as value lists.
QList<QStringList> readSet(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QStringList> lines;
    const QString text = *platform::cp932::decode(f.readAll());
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList values = line.mid(1, line.size() - 2).split(QStringLiteral("\",\""));
        lines << values;
    }
    return lines;
}

void writeSet(const QString& path, const QList<QStringList>& lines) {
    QString text;
    for (const QStringList& values : lines)
        text += QLatin1Char('"') + values.join(QStringLiteral("\",\"")) + QStringLiteral("\"\r\n");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(platform::cp932::encode(text).bytes);
}

// Sets value pos (1-based) of line (1-based) of a set file.
void setValue(const QString& path, int line, int pos, const QString& value) {
    QList<QStringList> lines = readSet(path);
    QVERIFY(line <= lines.size() && pos <= lines[line - 1].size());
    lines[line - 1][pos - 1] = value;
    writeSet(path, lines);
}

// The conversion set's file of one table as the row-by-row writer writes it:
// each row read as values, its coded columns replaced by moji_to_code and its
// emptied ones by the empty text, then written by write_data_to_text. The
// columns (0-based) are those the header lists.
QByteArray writtenRowByRow(int seq, const QString& table, int count, const CharacterTable& characters) {
    static const QMap<int, QList<int>> coded{{2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 20}},
                                             {13, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 20}},
                                             {4, {29}},
                                             {15, {29}},
                                             {5, {2}},
                                             {16, {2}},
                                             {6, {3, 4, 6}},
                                             {17, {3, 4, 6}},
                                             {9, {4}},
                                             {20, {4}},
                                             {10, {2}},
                                             {21, {2}}};
    static const QMap<int, QList<int>> emptied{{1, {2, 3}}, {8, {3}}, {19, {3}}, {12, {4}}};
    QString sql = QStringLiteral("SELECT * FROM ") + table;
    if (seq > 1) sql += QStringLiteral(" WHERE CID = ?");
    if (seq == 3 || seq == 14) sql += QStringLiteral(" ORDER BY DENCODE");
    if (seq == 4 || seq == 15) sql += QStringLiteral(" ORDER BY DENCODE, DENMENO");
    const auto rows = seq > 1 ? gcnKaikei->query(sql, {TheSession().cid()}) : gcnKaikei->query(sql);
    if (!rows) return "<failed>";
    QByteArray out;
    for (const platform::Row& r : *rows) {
        auto names = std::make_shared<QStringList>();
        QVariantList values;
        for (int i = 0; i < r.size(); ++i) {
            *names << r.columnName(i);
            values << r.value(i);
        }
        for (const int i : coded.value(seq))
            if (i < values.size()) values[i] = characters.moji_to_code(values[i].toString());
        for (const int i : emptied.value(seq))
            if (i < values.size()) values[i] = QString();
        if (!write_data_to_text(platform::Row(names, values), out, count, table)) return "<refused>";
    }
    return out;
}

}  // namespace

class TestEditionConversion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        testenv::isolate();
    }

    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        data_ = std::make_unique<QTemporaryDir>();
        gstrDataPath = data_->path() + QLatin1Char('/');
        gstrSoftName = QStringLiteral("Ralvek");
        SwitchSession({.cid = QStringLiteral("51")});
        addCompany();
        folder_ = data_->path() + QStringLiteral("/set/");
        QVERIFY(QDir().mkpath(folder_));
    }

    void cleanup() {
        db_.reset();
        data_.reset();
    }

    void transferCodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("japanese");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
        QTest::newRow("kanji") << "会計"
                               << "02700714"
                               << "会計"
                               << "会计";
        QTest::newRow("missing character lost") << "東𠮷銀"
                                                << "205100000633"
                                                << "東銀"
                                                << "东银";
        QTest::newRow("half-width differs from full-width") << "Aａ" << QString() << "Aａ"
                                                            << "Aａ";
    }
    void transferCodes() {
        QFETCH(QString, text);
        QFETCH(QString, codes);
        QFETCH(QString, japanese);
        QFETCH(QString, chinese);
        const auto table = CharacterTable::load(*gcnKaikei);
        QVERIFY(table);
        const QString written = table->moji_to_code(text);
        if (!codes.isEmpty()) QCOMPARE(written, codes);
        QCOMPARE(written.size(), text.toUcs4().size() * 4);
        QCOMPARE(table->code_to_moji(written, true), std::optional<QString>(japanese));
        QCOMPARE(table->code_to_moji(written, false), std::optional<QString>(chinese));
    }

    // The codes appended from UTF-8 are moji_to_code's, for bytes that are
    // no UTF-8 too (each bad byte one replacement character).
    void codesFromUtf8_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ascii and kanji") << QByteArray("A1 会計");
        QTest::newRow("outside the basic plane") << QString::fromUtf8("東𠮷銀").toUtf8();
        QTest::newRow("cut short") << QByteArray("\xe4\xbc");
        QTest::newRow("stray continuation") << QByteArray("a\x80" "b");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80x");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
    }
    void codesFromUtf8() {
        QFETCH(QByteArray, utf8);
        const auto table = CharacterTable::load(*gcnKaikei);
        QVERIFY(table);
        QByteArray codes("x");
        table->appendCodes(utf8, codes);
        QCOMPARE(QString::fromLatin1(codes), QLatin1Char('x') + table->moji_to_code(QString::fromUtf8(utf8)));
    }

    void badCodes_data() {
        QTest::addColumn<QString>("codes");
        QTest::newRow("short group") << "027";
        QTest::newRow("not digits") << "02a0";
        QTest::newRow("beyond the table") << "9999";
    }
    void badCodes() {
        QFETCH(QString, codes);
        const auto table = CharacterTable::load(*gcnKaikei);
        QVERIFY(table && table->size() < 9999);
        QVERIFY(!table->code_to_moji(codes, true));
    }

    // Every file of the set holds the very bytes the row-by-row writer
    // writes for its rows (texts, amounts, rates, quotes, codes, order).
    void exportSameAsRowByRow() {
        QVERIFY(exec(QStringLiteral("UPDATE T_SI_MEISAI SET TEKIYO = ? WHERE CID = ?"),
                     {QStringLiteral("\"引用\" ＡＢ 東𠮷"), TheSession().cid()}));
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        QCOMPARE(box.count(), 0);
        const auto table = CharacterTable::load(*gcnKaikei);
        QVERIFY(table);
        const auto catalogue =
            gcnKaikei->query(QStringLiteral("SELECT SEQNO, TEXTNAME, FLPNO, KEISIKI FROM T_BACKUP ORDER BY SEQNO"));
        QVERIFY(catalogue && catalogue->size() == 23);
        for (const platform::Row& c : *catalogue) {
            QFile f(folder_ + c.text(1) + QStringLiteral(".txt"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray expected = writtenRowByRow(int(c.integer(0)), c.text(3), int(c.integer(2)), *table);
            QVERIFY2(f.readAll() == expected, qPrintable(c.text(1)));
        }
    }

    // A set that cannot be written (a folder stands at one file's name):
    // nothing is shown while exporting, and the screen then shows the
    // failure with the folder in the way, once.
    void exportFailureReachesTheScreen() {
        const QString blocked = folder_ + QStringLiteral("T_005.txt");
        QVERIFY(QDir().mkpath(blocked));
        ScriptedMsgBox box;
        const Result<> result = ExportConversionSet(sessionContext(), folder_);
        QVERIFY(!result);
        QCOMPARE(box.count(), 0);
        ShowOutcome(result.outcomes);
        QCOMPARE(box.count(), 1);
        QVERIFY2(box.last().text.startsWith(QStringLiteral("T_BACKUPマスタのアクセス中にエラーが発生しました(cmdBackUp_Click)。")),
                 qPrintable(box.last().text));
        QVERIFY2(box.last().text.contains(QDir::toNativeSeparators(blocked)), qPrintable(box.last().text));
        QCOMPARE(box.last().icon, platform::MsgIcon::Warning);
        QVERIFY(QFileInfo(blocked).isDir());
    }

    // An export the system refuses (the folder gone, read-only, on a full
    // disk) names the chosen folder, or its file, and the system's reason,
    // never the export's hidden work folder; nothing stays in the folder.
    void refusedExportNamesTheFolderAndTheReason_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder gone") << "gone";
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("full disk") << "full";
    }
    void refusedExportNamesTheFolderAndTheReason() {
        using namespace refusingfolders;
        QFETCH(QString, kind);
        const QString folder = folder_.chopped(1);
        std::unique_ptr<ReadOnlyFolder> locked;
        std::unique_ptr<FullFolder> full;
        int error = ENOSPC;
        if (kind == u"gone") {
            QVERIFY(QDir(folder).removeRecursively());
            error = ENOENT;
        } else if (kind == u"read-only") {
            locked = std::make_unique<ReadOnlyFolder>(folder);
            if (!locked->made()) QSKIP(qPrintable(locked->skipReason()));
            error = locked->error();
        } else {
            full = std::make_unique<FullFolder>(folder);
            if (!full->made()) QSKIP(qPrintable(full->skipReason()));
        }
        const Result<> result = ExportConversionSet(sessionContext(), folder_);
        QVERIFY(!result);
        QCOMPARE(result.outcomes.size(), size_t(1));
        const QStringList lines = result.outcomes.front().message.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0],
                 QStringLiteral("T_BACKUPマスタのアクセス中にエラーが発生しました(cmdBackUp_Click)。"));
        const QString reason = QStringLiteral(": ") + reasonOf(error);
        if (!full) {
            QCOMPARE(lines[1], folder + reason);
        } else {
            // The first file of the set, as the folder's own file.
            QVERIFY2(lines[1].startsWith(folder + QLatin1Char('/')) &&
                         lines[1].indexOf(u'/', folder_.size()) < 0 && lines[1].endsWith(reason),
                     qPrintable(lines[1]));
        }
        if (kind != u"gone")
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     full ? QStringList{FullFolder::fillerName()} : QStringList());
    }

    // Texts as codes, names emptied, amounts and rates as stored, vouchers
    // in code order.
    void exportWritesTheSet() {
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        QCOMPARE(box.count(), 0);
        const auto table = CharacterTable::load(*gcnKaikei);
        for (int n = 1; n <= 23; ++n)
            QVERIFY(QFile::exists(folder_ + QStringLiteral("T_%1.txt").arg(n, 3, 10, QLatin1Char('0'))));

        const auto chart = readSet(folder_ + QStringLiteral("T_001.txt"));
        QCOMPARE(chart.size(), scalar(QStringLiteral("SELECT count(*) FROM T_KANJO")).toInt());
        for (const QStringList& l : chart) QVERIFY(l[2].isEmpty() && l[3].isEmpty());

        const auto company = readSet(folder_ + QStringLiteral("T_002.txt"));
        QCOMPARE(company.size(), 1);
        QCOMPARE(company[0][0], QStringLiteral("51"));
        QCOMPARE(company[0][1], table->moji_to_code(QStringLiteral("東京銀行会計")));
        QCOMPARE(company[0][13], QStringLiteral("2003/04/01"));
        QCOMPARE(company[0][23], QStringLiteral("600"));
        QCOMPARE(company[0][26], QStringLiteral("20"));
        QCOMPARE(company[0][19], table->moji_to_code(QStringLiteral("2003年04月01日")));

        const auto vouchers = readSet(folder_ + QStringLiteral("T_003.txt"));
        QCOMPARE(vouchers.size(), 3);
        QCOMPARE(vouchers[0][1], QStringLiteral("00001"));
        QCOMPARE(vouchers[2][1], QStringLiteral("00003"));
        const auto lines = readSet(folder_ + QStringLiteral("T_004.txt"));
        QCOMPARE(lines[0][29], table->moji_to_code(QStringLiteral("売上 東𠮷")));
        QCOMPARE(lines[0][14], QStringLiteral("1234"));
        const auto patterns = readSet(folder_ + QStringLiteral("T_006.txt"));
        QCOMPARE(patterns[0][5], QStringLiteral("1"));
        QCOMPARE(patterns[0][6], table->moji_to_code(QStringLiteral("15")));
        const auto opening = readSet(folder_ + QStringLiteral("T_008.txt"));
        QVERIFY(opening[0][3].isEmpty());
        const auto previousChart = readSet(folder_ + QStringLiteral("T_012.txt"));
        QCOMPARE(previousChart[0][3], QStringLiteral("資産"));
        QVERIFY(previousChart[0][4].isEmpty());
        QVERIFY(readSet(folder_ + QStringLiteral("T_014.txt")).isEmpty());
    }

    // Export, then import with every rate 100: the texts (less the missing
    // character) and the amounts come back (the capital at r / 100); rates
    // become 100 / 100.
    void roundTripAtRate100() {
        QVERIFY(exec(QStringLiteral("UPDATE T_COMP_MAIN SET KANCNG = '1', RATE = 100 WHERE CID = '51'")));
        QVERIFY(exec(QStringLiteral("UPDATE T_SIWAKE SET RATE = 100 WHERE CID = '51'")));
        QVERIFY(exec(QStringLiteral("UPDATE T_KISYUZAN SET RATE = 100 WHERE CID = '51'")));
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        const QStringList before = dump();
        QVERIFY(exec(QStringLiteral("UPDATE T_TEKIYO SET TENAME = 'x' WHERE CID = '51'")));
        QVERIFY(exec(QStringLiteral("DELETE FROM T_SI_MEISAI WHERE CID = '51'")));
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO T_TUKIKAN (CID, KANKOCODE, DATEYM) VALUES ('51', '004', '2003/04')")));

        QVERIFY(
            testenv::ShownAsScreen(ImportConversionSet(sessionContext(), folder_, true, kCompanyName)).ok());
        QCOMPARE(box.last().text, QStringLiteral("インポート処理が正しく終了しました。"));
        // The months are checked below: their flags and day of processing change.
        QStringList after = dump().filter(QRegularExpression(QStringLiteral("^(?!T_TUKISIME\\|51\\|)")));
        QStringList expected = before.filter(QRegularExpression(QStringLiteral("^(?!T_TUKISIME\\|51\\|)")));
        for (QString& l : expected) {
            l.replace(QStringLiteral("売上 東𠮷"), QStringLiteral("売上 東"));
            // The capital is converted at r / 100: 600 yen at r = 1 gives 6.
            l.replace(QStringLiteral("|2003/04||6000000|"), QStringLiteral("|2003/04||60000|"));
            // Rates 100 come back as 100 / 100.
            if (l.startsWith(QStringLiteral("T_COMP_MAIN|51")) ||
                l.startsWith(QStringLiteral("T_SIWAKE|51")) || l.startsWith(QStringLiteral("T_KISYUZAN|51")))
                l.replace(QRegularExpression(QStringLiteral("\\|100$")), QStringLiteral("|1"));
        }
        QCOMPARE(after, expected);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM T_TUKIKAN WHERE CID = '51'")).toInt(), 0);
        QCOMPARE(
            scalar(QStringLiteral("SELECT SYORIFLG FROM T_TUKISIME WHERE CID = '51' AND DATEYM = '2003/04'"))
                .toString(),
            QStringLiteral("0"));
        QCOMPARE(CurrentNendoLabel(sessionContext()).value_or(QStringLiteral("(no row)")),
                 QStringLiteral("第 12 期"));
        QCOMPARE(scalar(QStringLiteral("SELECT COMPANY FROM WK_COMPANY")).toString(),
                 QStringLiteral("東京銀行会計"));
    }

    // KANCNG "1": amounts times 100 / the set's rate, rounded half away from
    // zero to 1/10,000 yen; the capital divided by 100 once more; a voucher
    // without rate keeps its lines' amounts; days before a fiscal start that
    // is not the 1st keep their amounts.
    void amountsConverted() {
        QVERIFY(exec(QStringLiteral("UPDATE T_COMP_MAIN SET KANCNG = '1' WHERE CID = '51'")));
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        // The Chinese edition's rates: 20 for the company and voucher 1, 80000 for voucher 2, none for
        // voucher 3.
        setValue(folder_ + QStringLiteral("T_003.txt"), 2, 9, QStringLiteral("80000"));
        setValue(folder_ + QStringLiteral("T_003.txt"), 3, 9, QString());
        setValue(folder_ + QStringLiteral("T_008.txt"), 1, 11, QStringLiteral("3"));

        QVERIFY(ImportConversionSet(sessionContext(), folder_, true, kCompanyName).ok());
        auto text = [](const QString& sql) { return Currency::fromVariant(scalar(sql)).toText(); };
        QCOMPARE(text(QStringLiteral("SELECT KRKIN FROM T_SI_MEISAI WHERE DENCODE = '00001'")),
                 QStringLiteral("6170"));
        QCOMPARE(text(QStringLiteral("SELECT KRKIN FROM T_SI_MEISAI WHERE DENCODE = '00002'")),
                 QStringLiteral("0.0013"));
        QCOMPARE(text(QStringLiteral("SELECT KSKIN FROM T_SI_MEISAI WHERE DENCODE = '00002'")),
                 QStringLiteral("-0.0013"));
        QCOMPARE(text(QStringLiteral("SELECT KRKIN FROM T_SI_MEISAI WHERE DENCODE = '00003'")),
                 QStringLiteral("7"));
        QCOMPARE(text(QStringLiteral("SELECT SIHON FROM T_COMP_MAIN WHERE CID = '51'")),
                 QStringLiteral("30"));
        QCOMPARE(scalar(QStringLiteral("SELECT RATE FROM T_COMP_MAIN WHERE CID = '51'")).toDouble(), 5.0);
        // The cash is carried from the converted opening cash (no line moves
        // it), whatever each voucher's rate.
        for (const char* sql : {"MIN(YDAYZAN)", "MAX(YDAYZAN)", "MIN(DAYZAN)", "MAX(DAYZAN)"})
            QCOMPARE(text(QStringLiteral("SELECT %1 FROM T_SIWAKE WHERE CID = '51'").arg(QLatin1String(sql))),
                     QStringLiteral("33333.3333"));
        QCOMPARE(scalar(QStringLiteral("SELECT RATE FROM T_SIWAKE WHERE DENCODE = '00003'")).toDouble(), 0.0);
        // 1000 × 100 / 3, rounded.
        QCOMPARE(text(QStringLiteral("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = '51' AND KOCODE = '004'")),
                 QStringLiteral("33333.3333"));
        QCOMPARE(scalar(QStringLiteral("SELECT KANNAME FROM T_KISYUZAN WHERE CID = '51' AND KOCODE = '004'"))
                     .toString(),
                 QStringLiteral("現金"));
        // Fiscal start 2003/04/01: day 1 is voucher 1 (rate 20), day 2 voucher 2.
        QCOMPARE(text(QStringLiteral("SELECT KIN1 FROM T_DAY_TORAN WHERE CID = '51'")), QStringLiteral("50"));
        QCOMPARE(text(QStringLiteral("SELECT KIN5 FROM T_DAY_TORAN WHERE CID = '51'")), QStringLiteral("10"));
    }

    // Amounts converted one by one round alike (1 yen at the set's rate 3 is
    // 33.3333 yen, at 7 14.2857 yen), so balanced sets drift apart unless each
    // side's difference from its total converted at once goes to one line: a
    // set of 3,000 journal lines in 300 compound vouchers, openings and
    // sub-accounts. Checked by plain SQL and arithmetic: every voucher and the
    // openings balance, so debit = credit in every month; each account's
    // opening equals its sub-accounts; each side's total is its set total
    // converted at once; the difference sits on the stated line.
    void roundingResidualsKeepTheBooksBalanced() {
        QVERIFY(exec(QStringLiteral("UPDATE T_COMP_MAIN SET KANCNG = '1' WHERE CID = '51'")));
        for (const char* table : {"T_SI_MEISAI", "T_SIWAKE", "T_DAY_TORAN", "T_KISYUZAN", "T_HOJOKAMOKU"})
            QVERIFY(exec(QStringLiteral("DELETE FROM %1 WHERE CID = '51'").arg(QLatin1String(table))));
        QVERIFY(exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = 0")));
        auto codes = [](const QString& side) {
            QStringList out;
            const auto rows = gcnKaikei->query(
                QStringLiteral("SELECT KOCODE FROM T_KANJO WHERE SYORIKBN = '0' AND SIYOU = 'Y' AND KOCODE < '177'"
                               " AND (TAIKBN = '0') = (? = 'D') ORDER BY KOCODE"),
                {side});
            for (const platform::Row& r : *rows) out << r.text(0);
            return out;
        };
        const QStringList debit = codes(QStringLiteral("D")).mid(0, 4);
        const QStringList credit = codes(QStringLiteral("C")).mid(0, 2);
        QCOMPARE(debit.size(), 4);
        QCOMPARE(credit.size(), 2);
        // Openings in yen: the first debit account 3 (its three sub-accounts
        // 1 each), three more 1 each; two credit accounts 3 each.
        const std::vector<std::pair<QString, qint64>> openings = {{debit[0], 3}, {debit[1], 1}, {debit[2], 1},
                                                                  {debit[3], 1}, {credit[0], 3}, {credit[1], 3}};
        for (const auto& [code, yen] : openings) {
            QVERIFY(exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = ?"), {yen * 10000, code}));
            QVERIFY(exec(QStringLiteral("INSERT INTO T_KISYUZAN VALUES ('51', ?, '', '', ?, 1, 'Y', '', 'N', '0', 20)"),
                         {code, yen * 10000}));
        }
        for (const char* sub : {"01", "02", "03"})
            QVERIFY(exec(QStringLiteral("INSERT INTO T_HOJOKAMOKU VALUES ('51', ?, ?, ?, '', 10000)"),
                         {debit[0], QString::fromLatin1(sub), QString::fromLatin1(sub)}));
        // Each voucher: 7 yen on the debit of line 001, 1 yen on the credit
        // of lines 002 to 008, and two plain lines of 2.5 yen on both sides.
        const int vouchers = 300;
        const QDate start(2003, 4, 1);
        QVERIFY(exec(QStringLiteral("BEGIN")));
        for (int v = 1; v <= vouchers; ++v) {
            const QString code = QStringLiteral("%1").arg(v, 5, 10, QLatin1Char('0'));
            const QString day = start.addDays(v - 1).toString(QStringLiteral("yyyy/MM/dd"));
            QVERIFY(exec(QStringLiteral("INSERT INTO T_SIWAKE VALUES ('51', ?1, ?1, ?2, ?2, '0', 0, 0, 20)"),
                         {code, day}));
            for (int l = 1; l <= 10; ++l) {
                const qint64 kr = l == 1 ? 70000 : l >= 9 ? 25000 : 0;
                const qint64 ks = l == 1 ? 0 : l >= 9 ? 25000 : 10000;
                QVERIFY(exec(QStringLiteral(
                                 "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, KRKOCODE, KRTKINNO,"
                                 " KRKIN, KSKOCODE, KSTKINNO, KSKIN) VALUES (?, ?, '51', ?, ?, ?, ?, ?, ?, ?, ?)"),
                             {code, QStringLiteral("%1").arg(l, 3, 10, QLatin1Char('0')), day, day.left(7),
                              kr ? debit[1] : QString(), kr, kr, ks ? credit[0] : QString(), ks, ks}));
            }
        }
        QVERIFY(exec(QStringLiteral("COMMIT")));
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        // The Chinese edition's rates: 3 for the openings, 3 and 7 for the vouchers in turn.
        auto rateOf = [](int v) { return v % 2 == 0 ? 3 : 7; };
        QList<QStringList> set = readSet(folder_ + QStringLiteral("T_003.txt"));
        QCOMPARE(set.size(), vouchers);
        for (QStringList& line : set) line[8] = QString::number(rateOf(line[1].toInt()));
        writeSet(folder_ + QStringLiteral("T_003.txt"), set);
        setValue(folder_ + QStringLiteral("T_008.txt"), 1, 11, QStringLiteral("3"));

        QVERIFY(ImportConversionSet(sessionContext(), folder_, true, kCompanyName).ok());
        // An amount in 1/10,000 yen times 100 / R, rounded half up (all positive here).
        auto convert = [](qint64 raw, qint64 r) { return (raw * 100 + r / 2) / r; };
        auto value = [](const QString& sql, const QVariantList& params = {}) {
            return gcnKaikei->scalar(sql, params).value_or(QVariant()).toLongLong();
        };

        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = '51'")), qint64(3000));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM (SELECT DENCODE FROM T_SI_MEISAI WHERE CID = '51'"
                                      " GROUP BY DENCODE HAVING SUM(KRKIN) <> SUM(KSKIN))")),
                 qint64(0));
        for (int v : {1, 2, 299, 300}) {
            const QString code = QStringLiteral("%1").arg(v, 5, 10, QLatin1Char('0'));
            const qint64 r = rateOf(v);
            const qint64 total = convert(70000, r), one = convert(10000, r);
            QVERIFY(total != 7 * one);  // the roundings do not cancel
            QCOMPARE(value(QStringLiteral("SELECT KRKIN FROM T_SI_MEISAI WHERE DENCODE = ? AND DENMENO = '001'"), {code}),
                     total);
            // Lowest key among the equal largest credits takes the difference,
            // its second amount field with it.
            QCOMPARE(value(QStringLiteral("SELECT KSKIN FROM T_SI_MEISAI WHERE DENCODE = ? AND DENMENO = '002'"), {code}),
                     total - 6 * one);
            QCOMPARE(value(QStringLiteral("SELECT KSTKINNO FROM T_SI_MEISAI WHERE DENCODE = ? AND DENMENO = '002'"), {code}),
                     total - 6 * one);
            QCOMPARE(value(QStringLiteral("SELECT KSKIN FROM T_SI_MEISAI WHERE DENCODE = ? AND DENMENO = '003'"), {code}),
                     one);
            // Plain lines keep both sides as converted.
            QCOMPARE(value(QStringLiteral("SELECT KRKIN - KSKIN FROM T_SI_MEISAI WHERE DENCODE = ? AND DENMENO = '009'"),
                           {code}),
                     qint64(0));
        }
        // Openings: the debit side's difference on its largest account, then
        // the sub-accounts brought to that account (lowest code).
        const qint64 opened = convert(30000, 3) + 3 * convert(10000, 3);
        QVERIFY(opened != convert(60000, 3));
        QCOMPARE(value(QStringLiteral("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?"), {debit[0]}),
                 convert(30000, 3) + convert(60000, 3) - opened);
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM T_KANJO K JOIN T_KISYUZAN Z ON Z.KOCODE = K.KOCODE"
                                      " WHERE Z.CID = '51' AND Z.KISYUZAN <> K.KISYUZAN")),
                 qint64(0));
        const QString openingSide = QStringLiteral(
            "SELECT SUM(CASE WHEN TAIKBN = '0' THEN KISYUZAN ELSE -KISYUZAN END) FROM T_KANJO"
            " WHERE SYORIKBN = '0' AND SIYOU = 'Y' AND KOCODE < '177'");
        QCOMPARE(value(openingSide), qint64(0));
        QCOMPARE(value(QStringLiteral("SELECT SUM(KISYUZAN) FROM T_HOJOKAMOKU WHERE CID = '51' AND KANKOCODE = ?"),
                       {debit[0]}),
                 value(QStringLiteral("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?"), {debit[0]}));
        QCOMPARE(value(QStringLiteral("SELECT KISYUZAN FROM T_HOJOKAMOKU WHERE CID = '51' AND HOKOCODE = '01'")),
                 value(QStringLiteral("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?"), {debit[0]}) -
                     2 * convert(10000, 3));
        // Debit = credit at the end of every month: the openings and every
        // line up to the month.
        for (int m = 0; m < 12; ++m) {
            const QString ym = start.addMonths(m).toString(QStringLiteral("yyyy/MM"));
            QCOMPARE(value(openingSide) + value(QStringLiteral("SELECT COALESCE(SUM(KRKIN - KSKIN), 0) FROM T_SI_MEISAI"
                                                               " WHERE CID = '51' AND DATEYM <= ?"),
                                                {ym}),
                     qint64(0));
        }
    }

    // The day's cash is a running sum of amounts converted at many rates: the
    // import carries it again from the converted opening cash through the
    // converted cash lines. A quarter of day vouchers at the set's rates 30
    // (April), 20 (May, but for one voucher without rate, whose lines keep
    // their amounts), 7 (June), cash lines on days of each rate. Checked by
    // plain SQL over every voucher, through the daily entry's own calls on
    // the first day of each rate (the balance before the day is the one after
    // the day before; an unchanged registration writes nothing), and against
    // the balance sheet's cash at each month-end.
    void cashFollowsLinesConvertedAtSeveralRates() {
        const QString cash = QStringLiteral("004");
        QVERIFY(exec(QStringLiteral("UPDATE T_COMP_MAIN SET KANCNG = '1', RATE = 30 WHERE CID = '51'")));
        for (const char* table : {"T_SI_MEISAI", "T_SIWAKE", "T_DAY_TORAN", "T_TUKISIME", "T_DAY_INPUT"})
            QVERIFY(exec(QStringLiteral("DELETE FROM %1 WHERE CID = '51'").arg(QLatin1String(table))));
        QVERIFY(exec(
            QStringLiteral("UPDATE T_KISYUZAN SET KISYUZAN = 1000000000 WHERE CID = '51' AND KOCODE = ?"),
            {cash}));
        QVERIFY(exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = 1000000000 WHERE KOCODE = ?"), {cash}));
        // The months (with the openings' "/00") as summed before.
        for (const char* ym : {"2003/00", "2003/04", "2003/05", "2003/06"}) {
            const QString m = QString::fromLatin1(ym);
            QVERIFY(exec(QStringLiteral("INSERT INTO T_TUKISIME VALUES ('51', ?, '1', '1', '')"), {m}));
            if (m.endsWith(QStringLiteral("/00"))) continue;
            QVERIFY(exec(QStringLiteral("INSERT INTO T_DAY_INPUT VALUES ('51', ?, ?)"),
                         {m, m.left(4) + QStringLiteral("年 ") + m.mid(6, 1) + QStringLiteral("月")}));
        }
        // Cash lines (debit, credit, yen) by day; the 20th's is no cash line.
        const QMap<QString, std::tuple<QString, QString, qint64>> lines = {
            {QStringLiteral("2003/04/01"), {cash, QStringLiteral("180"), 1234}},
            {QStringLiteral("2003/04/10"), {QStringLiteral("247"), cash, 1000}},
            {QStringLiteral("2003/04/20"), {QStringLiteral("007"), QStringLiteral("180"), 333}},
            {QStringLiteral("2003/05/01"), {QStringLiteral("247"), cash, 1000}},
            {QStringLiteral("2003/05/10"), {cash, QStringLiteral("180"), 999}},
            {QStringLiteral("2003/05/15"), {cash, QStringLiteral("180"), 500}},
            {QStringLiteral("2003/05/16"), {cash, QStringLiteral("180"), 777}},
            {QStringLiteral("2003/06/01"), {cash, QStringLiteral("180"), 1234}},
            {QStringLiteral("2003/06/30"), {QStringLiteral("247"), cash, 321}},
        };
        // The set's rate of each day ("": none).
        auto setRate = [](const QString& day) {
            if (day < QStringLiteral("2003/05/01")) return QStringLiteral("30");
            if (day == QStringLiteral("2003/05/15")) return QString();
            return day < QStringLiteral("2003/06/01") ? QStringLiteral("20") : QStringLiteral("7");
        };
        // The vouchers as the program stores them: a cash chain that follows the lines.
        qint64 balance = 100000 * 10000;
        QVERIFY(exec(QStringLiteral("BEGIN")));
        int n = 0;
        for (QDate d(2003, 4, 1); d <= QDate(2003, 6, 30); d = d.addDays(1)) {
            const QString day = d.toString(QStringLiteral("yyyy/MM/dd"));
            const QString code = QStringLiteral("%1").arg(++n, 5, 10, QLatin1Char('0'));
            const qint64 before = balance;
            if (lines.contains(day)) {
                const auto& [debit, credit, yen] = lines.value(day);
                balance += (debit == cash ? yen : 0) * 10000 - (credit == cash ? yen : 0) * 10000;
                QVERIFY(exec(
                    QStringLiteral("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU,"
                                   " KRKOCODE, KRKIN, KSKOCODE, KSKIN, TEKIYO) VALUES (?1, '001', '51', ?2,"
                                   " ?3, '5', ?4, ?6, ?5, ?6, '')"),
                    {code, day, day.left(7), debit, credit, yen * 10000}));
            }
            QVERIFY(exec(QStringLiteral("INSERT INTO T_SIWAKE VALUES ('51', ?1, ?1, ?2, ?2, '0', ?3, ?4, 1)"),
                         {code, day, before, balance}));
        }
        // The previous year kept by the year-end: three days at the set's
        // rates 30, 20 and none, each with a cash line, from an opening cash of 5,000.
        QVERIFY(
            exec(QStringLiteral("INSERT INTO BT_KISYUZAN (CID, KOCODE, KISYUZAN) VALUES ('51', '004', ?)"),
                 {qint64(5000) * 10000}));
        qint64 previous = 5000 * 10000;
        for (int d = 1; d <= 3; ++d) {
            const QString code = QStringLiteral("0000%1").arg(d);
            const QString day = QStringLiteral("2002/04/0%1").arg(d);
            const qint64 sale = qint64(100 * d) * 10000;
            QVERIFY(exec(
                QStringLiteral("INSERT INTO BT_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, KRKOCODE,"
                               " KRKIN, KSKOCODE, KSKIN) VALUES (?1, '001', '51', ?2, '2002/04', '004', ?3,"
                               " '180', ?3)"),
                {code, day, sale}));
            QVERIFY(
                exec(QStringLiteral("INSERT INTO BT_SIWAKE VALUES ('51', ?1, ?1, ?2, ?2, '1', ?3, ?4, 1)"),
                     {code, day, previous, previous + sale}));
            previous += sale;
        }
        QVERIFY(exec(QStringLiteral("COMMIT")));
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        QList<QStringList> set = readSet(folder_ + QStringLiteral("T_003.txt"));
        QCOMPARE(set.size(), n);
        for (QStringList& line : set) line[8] = setRate(line[3]);
        writeSet(folder_ + QStringLiteral("T_003.txt"), set);
        QList<QStringList> previousSet = readSet(folder_ + QStringLiteral("T_014.txt"));
        QCOMPARE(previousSet.size(), 3);
        for (int i = 0; i < 3; ++i) previousSet[i][8] = QStringList{"30", "20", ""}[i];
        writeSet(folder_ + QStringLiteral("T_014.txt"), previousSet);
        setValue(folder_ + QStringLiteral("T_008.txt"), 1, 11, QStringLiteral("30"));

        QVERIFY(ImportConversionSet(sessionContext(), folder_, true, kCompanyName).ok());
        const LedgerContext ctx = sessionContext();
        auto amount = [](const QString& sql, const QVariantList& params = {}) {
            return Currency::fromVariant(gcnKaikei->scalar(sql, params).value_or(QVariant()));
        };
        // The lines converted at their voucher's rate (none on the 15th).
        const QString lineAmount =
            QStringLiteral("SELECT KRKIN FROM T_SI_MEISAI WHERE CID = '51' AND SIDAY = ?");
        QCOMPARE(amount(lineAmount, {QStringLiteral("2003/04/01")}).toText(), QStringLiteral("4113.3333"));
        QCOMPARE(amount(lineAmount, {QStringLiteral("2003/05/01")}).toText(), QStringLiteral("5000"));
        QCOMPARE(amount(lineAmount, {QStringLiteral("2003/05/15")}).toText(), QStringLiteral("500"));
        QCOMPARE(amount(lineAmount, {QStringLiteral("2003/06/01")}).toText(), QStringLiteral("17628.5714"));
        const Currency opening =
            amount(QStringLiteral("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = '51' AND KOCODE = '004'"));
        QCOMPARE(opening.toText(), QStringLiteral("333333.3333"));

        // Every voucher of both years: the opening cash and every cash line up to its day.
        for (const QString& prefix : {QStringLiteral("T_"), QStringLiteral("BT_")}) {
            const QString cashUpTo =
                QStringLiteral(
                    "(SELECT KISYUZAN FROM %1KISYUZAN WHERE CID = '51' AND KOCODE = '004') + IFNULL((SELECT"
                    " SUM(CASE WHEN m.KRKOCODE = '004' THEN m.KRKIN ELSE 0 END - CASE WHEN m.KSKOCODE = '004'"
                    " THEN m.KSKIN ELSE 0 END) FROM %1SI_MEISAI m WHERE m.CID = '51' AND m.SIDAY %2 "
                    "s.DENDAY), 0)")
                    .arg(prefix);
            const auto broken = gcnKaikei->query(
                QStringLiteral("SELECT s.DENDAY FROM %1SIWAKE s WHERE s.CID = '51' AND (s.YDAYZAN <> %2"
                               " OR s.DAYZAN <> %3)")
                    .arg(prefix, cashUpTo.arg(QLatin1Char('<')), cashUpTo.arg(QStringLiteral("<="))));
            QVERIFY(broken);
            QStringList brokenDays;
            for (const platform::Row& r : *broken) brokenDays << r.text(0);
            QCOMPARE(brokenDays, QStringList());
        }
        // 5,000 × 100 / 30, then 100 × 100 / 30, 200 × 100 / 20 and 300 unconverted.
        QCOMPARE(amount(QStringLiteral("SELECT DAYZAN FROM BT_SIWAKE WHERE CID = '51' AND DENCODE = '00003'"))
                     .toText(),
                 QStringLiteral("18300"));
        QCOMPARE(amount(QStringLiteral("SELECT COUNT(*) FROM T_SIWAKE WHERE CID = '51'")).raw(), qint64(n));

        // The daily entry: the day as its screen loads it, and the balance
        // after it as the screen totals it.
        const std::optional<ProfitChart> chart = LoadProfitChart(ctx);
        QVERIFY(chart);
        auto open = [&](const QString& day, SiwakeData& voucher) {
            voucher = SiwakeData();
            if (GetSiwakeData(ctx, QStringLiteral("DENDAY"), day, voucher) != 1) return Result<Day>{};
            return LoadDay(ctx, voucher, 16, 64);
        };
        auto closing = [&](const QString& day) {
            SiwakeData voucher;
            const Result<Day> loaded = open(day, voucher);
            if (!loaded) return Currency::fromRaw(-1);
            return TotalsOf(*loaded, voucher.yDayZan, cash, *chart).balance;
        };
        auto stored = [] {
            QStringList rows;
            for (const char* t : {"T_SIWAKE", "T_SI_MEISAI", "T_DAY_TORAN", "T_TUKISIME"}) {
                const auto all = gcnKaikei->query(
                    QStringLiteral("SELECT * FROM %1 WHERE CID = '51' ORDER BY 2, 3").arg(QLatin1String(t)));
                for (const platform::Row& r : *all) {
                    QString line = QLatin1String(t);
                    for (int i = 0; i < r.size(); ++i) line += QLatin1Char('|') + r.value(i).toString();
                    rows << line;
                }
            }
            return rows;
        };
        for (const char* first : {"2003/04/01", "2003/05/01", "2003/05/15", "2003/05/16", "2003/06/01"}) {
            const QString day = QString::fromLatin1(first);
            const QString dayBefore = QDate::fromString(day, QStringLiteral("yyyy/MM/dd"))
                                          .addDays(-1)
                                          .toString(QStringLiteral("yyyy/MM/dd"));
            SiwakeData voucher;
            const Result<Day> loaded = open(day, voucher);
            QVERIFY2(loaded, first);
            QCOMPARE(voucher.yDayZan, day == QStringLiteral("2003/04/01") ? opening : closing(dayBefore));
            QCOMPARE(TotalsOf(*loaded, voucher.yDayZan, cash, *chart).balance, voucher.dayZan);
            const QStringList before = stored();
            const Result<RegisteredDay> registered = RegisterDay(ctx, *loaded, ChangesOf(*loaded, *loaded));
            QVERIFY2(registered, first);
            QVERIFY2(!registered->written, first);
            QCOMPARE(stored(), before);
        }
        // The balance sheet's cash at each month-end is the daily entry's.
        for (const char* end : {"2003/04/30", "2003/05/31", "2003/06/30"}) {
            const QString ym = QString::fromLatin1(end).left(7);
            QVERIFY2(BuildTaisyakuTaisyo(ctx, StatementMonth{QStringLiteral("2003/04"), ym, ym}).ok(), end);
            QCOMPARE(amount(QStringLiteral("SELECT ZAN FROM T_TOTAL_MEISAI WHERE KOCODE = '004'")).toText(),
                     closing(QString::fromLatin1(end)).toText());
        }
        QCOMPARE(closing(QStringLiteral("2003/06/30")).toText(), QStringLiteral("351536.1904"));
    }

    // A two-year company converted at the realistic rates 106.25 (the
    // openings and the first current voucher), 104.8, 107.1 and none: the
    // previous year's lines at their vouchers' rates no longer close at the
    // current year's openings converted at the opening rate. The import opens
    // the current year at the converted previous year's closing balances, as
    // the return makes them, so that opening the previous year and returning
    // without an edit (the screens' calls) changes no opening, no balance
    // sheet figure and no day's cash of either year; the day's cash starts
    // at the carried opening cash and agrees with the balance sheet, also
    // for a company and a set without the cash account's opening rows.
    void previousYearVisitChangesNothing_data() {
        QTest::addColumn<bool>("cashRows");
        QTest::newRow("with the cash opening rows") << true;
        QTest::newRow("without the cash opening rows") << false;
    }
    void previousYearVisitChangesNothing() {
        QFETCH(bool, cashRows);
        const LedgerContext ctx = sessionContext();
        const QString cash = QStringLiteral("004");
        const QString sales = QStringLiteral("180");
        const QString expense = QStringLiteral("247");
        const QString capital =
            scalar(QStringLiteral("SELECT MIN(KOCODE) FROM T_KANJO WHERE SYORIKBN = '0' AND SIYOU = 'Y'"
                                  " AND TAIKBN = '1' AND KOCODE < '171'"))
                .toString();
        QVERIFY(!capital.isEmpty());
        QVERIFY(exec(QStringLiteral("UPDATE T_COMP_MAIN SET KANCNG = '1' WHERE CID = '51'")));
        for (const char* table : {"T_SI_MEISAI", "T_SIWAKE", "T_DAY_TORAN", "T_TUKISIME", "T_DAY_INPUT",
                                  "T_KISYUZAN", "BT_KANJO", "BT_TEKIYO"})
            QVERIFY(exec(QStringLiteral("DELETE FROM %1 WHERE CID = '51'").arg(QLatin1String(table))));
        // The openings in the set's currency: the previous year's, then the
        // current year's as its close carried them (a corporation: the
        // year's result 900 on 171).
        auto setOpenings = [&](qint64 cashYen, qint64 capitalYen, qint64 profitYen) {
            return exec(
                QStringLiteral("UPDATE T_KANJO SET KISYUZAN = CASE KOCODE WHEN ?1 THEN ?2 WHEN ?3 THEN ?4"
                               " WHEN '171' THEN ?5 ELSE 0 END"),
                {cash, cashYen * 10000, capital, capitalYen * 10000, profitYen * 10000});
        };
        QVERIFY(setOpenings(5000, 5000, 0));
        QVERIFY(exec(QStringLiteral("INSERT INTO BT_KANJO SELECT '51', * FROM T_KANJO")));
        QVERIFY(
            exec(QStringLiteral("INSERT INTO BT_KISYUZAN (CID, KOCODE, KMCODE, KANNAME, KISYUZAN, JUN, SIYOU,"
                                " AICODE, HOJOSET, KISYUMKBN, RATE) SELECT '51', KOCODE, KMCODE, KANNAME,"
                                " KISYUZAN, JUN, SIYOU, AICODE, HOJOSET, KISYUMKBN, 1 FROM T_KANJO")));
        QVERIFY(setOpenings(5900, 5000, 900));
        QVERIFY(
            exec(QStringLiteral("INSERT INTO T_KISYUZAN (CID, KOCODE, KMCODE, KANNAME, KISYUZAN, JUN, SIYOU,"
                                " AICODE, HOJOSET, KISYUMKBN, RATE) SELECT '51', KOCODE, KMCODE, KANNAME,"
                                " KISYUZAN, JUN, SIYOU, AICODE, HOJOSET, KISYUMKBN, 1 FROM T_KANJO")));
        QVERIFY(
            exec(QStringLiteral("INSERT INTO BT_HOJOKAMOKU SELECT * FROM T_HOJOKAMOKU WHERE CID = '51'")));
        QVERIFY(exec(QStringLiteral("INSERT INTO BT_COMP_MAIN SELECT * FROM T_COMP_MAIN WHERE CID = '51'")));
        QVERIFY(exec(
            QStringLiteral("UPDATE BT_COMP_MAIN SET KISYU = '2002/04/01', KIMATU = '2003/03/31',"
                           " NENDOSU = 11, KISYUM = '2002/04', SIINLDAY = '2003/06/30' WHERE CID = '51'")));
        // Months, vouchers and cash lines of both years (debit, credit, yen),
        // the chain as the program keeps it.
        struct CashDay {
            const char* day;
            const char* rate;  // the set's rate ("": none)
            QString debit, credit;
            qint64 yen;
        };
        const CashDay previousDays[] = {{"2002/04/01", "104.8", cash, sales, 1000},
                                        {"2002/10/01", "107.1", expense, cash, 300},
                                        {"2003/03/31", "", cash, sales, 200}};
        const CashDay currentDays[] = {{"2003/04/01", "106.25", cash, sales, 1234},
                                       {"2003/05/10", "104.8", expense, cash, 500},
                                       {"2003/05/31", "107.1", QString(), QString(), 0}};
        auto addYear = [&](const QString& prefix, const auto& days, qint64 openingYen, int firstYear) {
            QDate month(firstYear, 4, 1);
            if (!exec(QStringLiteral("INSERT INTO %1TUKISIME VALUES ('51', ?, '1', '1', '')").arg(prefix),
                      {QStringLiteral("%1/00").arg(firstYear)}))
                return false;
            for (int m = 0; m < 12; ++m, month = month.addMonths(1))
                if (!exec(QStringLiteral("INSERT INTO %1TUKISIME VALUES ('51', ?, '1', '1', '')").arg(prefix),
                          {month.toString(QStringLiteral("yyyy/MM"))}))
                    return false;
            qint64 balance = openingYen * 10000;
            int n = 0;
            for (const CashDay& d : days) {
                const QString code = QStringLiteral("%1").arg(++n, 5, 10, QLatin1Char('0'));
                const QString day = QString::fromLatin1(d.day);
                const qint64 before = balance;
                if (d.yen) {
                    balance += (d.debit == cash ? d.yen : -d.yen) * 10000;
                    if (!exec(QStringLiteral(
                                  "INSERT INTO %1SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU,"
                                  " KRKOCODE, KRKIN, KSKOCODE, KSKIN, TEKIYO) VALUES (?1, '001', '51',"
                                  " ?2, ?3, '1', ?4, ?6, ?5, ?6, '')")
                                  .arg(prefix),
                              {code, day, day.left(7), d.debit, d.credit, d.yen * 10000}))
                        return false;
                }
                if (!exec(QStringLiteral("INSERT INTO %1SIWAKE VALUES ('51', ?1, ?1, ?2, ?2, '0', ?3, ?4, 1)")
                              .arg(prefix),
                          {code, day, before, balance}))
                    return false;
            }
            return true;
        };
        QVERIFY(addYear(QStringLiteral("BT_"), previousDays, 5000, 2002));
        QVERIFY(addYear(QStringLiteral("T_"), currentDays, 5900, 2003));
        if (!cashRows) {
            for (const char* table : {"T_KISYUZAN", "BT_KISYUZAN"})
                QVERIFY(exec(QStringLiteral("DELETE FROM %1 WHERE CID = '51' AND KOCODE = '004'")
                                 .arg(QLatin1String(table))));
        }

        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(ctx, folder_));
        auto rates = [&](const QString& file, const auto& days) {
            QList<QStringList> set = readSet(folder_ + file);
            QCOMPARE(set.size(), 3);
            for (int i = 0; i < 3; ++i) set[i][8] = QString::fromLatin1(days[i].rate);
            writeSet(folder_ + file, set);
        };
        rates(QStringLiteral("T_003.txt"), currentDays);
        rates(QStringLiteral("T_014.txt"), previousDays);
        for (const char* file : {"T_008.txt", "T_019.txt"}) {
            QList<QStringList> set = readSet(folder_ + QLatin1String(file));
            for (QStringList& line : set) line[10] = QStringLiteral("106.25");
            writeSet(folder_ + QLatin1String(file), set);
        }
        QVERIFY(testenv::ShownAsScreen(ImportConversionSet(ctx, folder_, true, kCompanyName)).ok());
        QCOMPARE(box.last().text, QStringLiteral("インポート処理が正しく終了しました。"));

        auto rows = [](const QString& sql) {
            QStringList out;
            const auto all = gcnKaikei->query(sql);
            if (!all) return QStringList{QStringLiteral("<failed>")};
            for (const platform::Row& r : *all) {
                QStringList values;
                for (int i = 0; i < r.size(); ++i) values << r.value(i).toString();
                out << values.join(QLatin1Char('|'));
            }
            return out;
        };
        auto figures = [&] {
            QStringList out;
            for (const char* sql :
                 {"SELECT KOCODE, KISYUZAN FROM T_KANJO WHERE KISYUZAN <> 0 ORDER BY 1",
                  "SELECT KOCODE, KISYUZAN, RATE FROM T_KISYUZAN WHERE CID = '51' AND KISYUZAN <> 0 ORDER BY "
                  "1",
                  "SELECT KANKOCODE, HOKOCODE, KISYUZAN FROM T_HOJOKAMOKU WHERE CID = '51' ORDER BY 1, 2",
                  "SELECT DENCODE, DENDAY, YDAYZAN, DAYZAN FROM T_SIWAKE WHERE CID = '51' ORDER BY 1",
                  "SELECT DENCODE, DENDAY, YDAYZAN, DAYZAN FROM BT_SIWAKE WHERE CID = '51' ORDER BY 1",
                  "SELECT KOCODE, KISYUZAN FROM BT_KANJO WHERE CID = '51' AND KISYUZAN <> 0 ORDER BY 1"})
                out << QString::fromLatin1(sql).section(QLatin1Char(' '), 5, 5) + QLatin1Char(':')
                    << rows(QString::fromLatin1(sql));
            for (const char* ym : {"2003/04", "2003/05"}) {
                if (!BuildTaisyakuTaisyo(
                         ctx, StatementMonth{QStringLiteral("2003/04"), QLatin1String(ym), QString()})
                         .ok())
                    out << QStringLiteral("<no balance sheet>");
                out << QStringLiteral("balance sheet %1:").arg(QLatin1String(ym))
                    << rows(QStringLiteral("SELECT KOCODE, MAEKURI, KRTOTAL, KSTOTAL, ZAN FROM T_TOTAL_MEISAI"
                                           " ORDER BY KOCODE"));
            }
            return out;
        };
        auto amount = [](const QString& sql) {
            return Currency::fromVariant(gcnKaikei->scalar(sql).value_or(QVariant()));
        };
        const QStringList imported = figures();

        // The current year opens at the previous year's converted closing
        // cash, not at the set's own opening (5,900 × 100 / 106.25), and its
        // openings balance.
        const Currency previousClosing =
            amount(QStringLiteral("SELECT DAYZAN FROM BT_SIWAKE WHERE CID = '51' AND DENCODE = '00003'"));
        // 5,000 × 100 / 106.25 + 1,000 × 100 / 104.8 - 300 × 100 / 107.1 + 200 unconverted.
        QCOMPARE(previousClosing.toText(), QStringLiteral("5579.9689"));
        QCOMPARE(amount(QStringLiteral("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = '004'")),
                 previousClosing);
        if (cashRows)
            QCOMPARE(
                amount(QStringLiteral("SELECT KISYUZAN FROM T_KISYUZAN WHERE CID = '51' AND KOCODE = '004'")),
                previousClosing);
        QCOMPARE(
            amount(QStringLiteral("SELECT YDAYZAN FROM T_SIWAKE WHERE CID = '51' AND DENCODE = '00001'")),
            previousClosing);
        QCOMPARE(
            amount(QStringLiteral("SELECT SUM(CASE WHEN TAIKBN = '0' THEN KISYUZAN ELSE -KISYUZAN END)"
                                  " FROM T_KANJO WHERE SYORIKBN = '0' AND SIYOU = 'Y' AND KOCODE < '177'"))
                .raw(),
            qint64(0));
        // The day's cash at the month-end is the balance sheet's.
        QCOMPARE(
            amount(QStringLiteral("SELECT ZAN FROM T_TOTAL_MEISAI WHERE KOCODE = '004'")),
            amount(QStringLiteral("SELECT DAYZAN FROM T_SIWAKE WHERE CID = '51' AND DENDAY = '2003/05/31'")));

        QCOMPARE(testenv::ShownValue(OpenPreviousYear(ctx, kCompanyName)), PreviousYearOpening::Opened);
        const CurrentYearReturn back = testenv::ShownValue(ReturnToCurrentYear(ctx));
        QVERIFY(back.ok);
        QCOMPARE(box.last().text, QStringLiteral("データが正しく復元されました。"));
        QCOMPARE(figures(), imported);
    }

    // A set without the cash account's opening row (and a company without
    // one): the day's cash starts at the chart's converted opening cash,
    // which the books take, and agrees with the balance sheet.
    void cashStartsAtTheChartsOpeningWithoutItsRow() {
        const LedgerContext ctx = sessionContext();
        QVERIFY(exec(QStringLiteral("UPDATE T_COMP_MAIN SET KANCNG = '1' WHERE CID = '51'")));
        QVERIFY(exec(
            QStringLiteral("UPDATE T_KANJO SET KISYUZAN = CASE KOCODE WHEN '004' THEN 10000000 ELSE 0 END")));
        QVERIFY(exec(QStringLiteral("DELETE FROM T_KISYUZAN WHERE CID = '51'")));
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO T_KISYUZAN VALUES ('51', '180', '511', '売上高', 0, 1, 'Y', '004', 'N', '0', 20)")));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_TUKISIME VALUES ('51', '2003/00', '1', '1', '')")));
        // A cash sale of 1,000 on the 2nd.
        QVERIFY(
            exec(QStringLiteral("UPDATE T_SI_MEISAI SET KRKOCODE = '004', KSKOCODE = '180', KRKIN = 10000000,"
                                " KSKIN = 10000000 WHERE CID = '51' AND DENCODE = '00002'")));
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(ctx, folder_));
        QCOMPARE(readSet(folder_ + QStringLiteral("T_008.txt")).size(), 1);
        QVERIFY(ImportConversionSet(ctx, folder_, true, kCompanyName).ok());
        auto amount = [](const QString& sql) {
            return Currency::fromVariant(gcnKaikei->scalar(sql).value_or(QVariant())).toText();
        };
        // Every rate 20: 1,000 × 100 / 20.
        QCOMPARE(amount(QStringLiteral("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = '004'")),
                 QStringLiteral("5000"));
        QCOMPARE(
            amount(QStringLiteral("SELECT YDAYZAN FROM T_SIWAKE WHERE CID = '51' AND DENCODE = '00001'")),
            QStringLiteral("5000"));
        QCOMPARE(amount(QStringLiteral("SELECT DAYZAN FROM T_SIWAKE WHERE CID = '51' AND DENCODE = '00003'")),
                 QStringLiteral("10000"));
        QVERIFY(BuildTaisyakuTaisyo(
                    ctx, StatementMonth{QStringLiteral("2003/04"), QStringLiteral("2003/04"), QString()})
                    .ok());
        QCOMPARE(amount(QStringLiteral("SELECT ZAN FROM T_TOTAL_MEISAI WHERE KOCODE = '004'")),
                 QStringLiteral("10000"));
    }

    void fiscalStartMidMonth() {
        QVERIFY(exec(
            QStringLiteral("UPDATE T_COMP_MAIN SET KANCNG = '1', KISYU = '2003/04/15' WHERE CID = '51'")));
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        QVERIFY(ImportConversionSet(sessionContext(), folder_, true, kCompanyName).ok());
        auto text = [](const QString& sql) { return Currency::fromVariant(scalar(sql)).toText(); };
        // Day 1 lies 14 days before the start: kept. Day 15 is index 1 (voucher 1, rate 20).
        QCOMPARE(text(QStringLiteral("SELECT KIN1 FROM T_DAY_TORAN WHERE CID = '51'")), QStringLiteral("10"));
        QCOMPARE(text(QStringLiteral("SELECT KIN15 FROM T_DAY_TORAN WHERE CID = '51'")),
                 QStringLiteral("15"));
    }

    // Chinese forms are kept only where CP932 holds them.
    void chineseForms() {
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        const QStringList before = dump();
        QVERIFY(!testenv::ShownAsScreen(ImportConversionSet(sessionContext(), folder_, false, kCompanyName))
                     .ok());
        QVERIFY2(box.last().text.contains(QStringLiteral("T_002.txt 1行目")), qPrintable(box.last().text));
        QVERIFY(box.last().text.contains(QStringLiteral("「东」")));
        QCOMPARE(dump(), before);

        QVERIFY(
            exec(QStringLiteral("UPDATE T_COMP_MAIN SET COMPANY = '会社', ADRSTDHK = '' WHERE CID = '51'")));
        QVERIFY(exec(QStringLiteral("UPDATE T_SI_MEISAI SET TEKIYO = '会' WHERE CID = '51'")));
        QVERIFY(exec(QStringLiteral("UPDATE T_TEKIYO SET TENAME = '會' WHERE CID = '51'")));
        QVERIFY(exec(QStringLiteral("UPDATE T_SI_PATTERN SET SINAME = '', TENAME = '' WHERE CID = '51'")));
        QVERIFY(exec(QStringLiteral("UPDATE T_HOJOKAMOKU SET HONAME = '' WHERE CID = '51'")));
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        QVERIFY(ImportConversionSet(sessionContext(), folder_, false, kCompanyName).ok());
        QCOMPARE(scalar(QStringLiteral("SELECT TENAME FROM T_TEKIYO WHERE CID = '51'")).toString(),
                 QStringLiteral("会"));
        QCOMPARE(scalar(QStringLiteral("SELECT PKISYU FROM T_COMP_MAIN WHERE CID = '51'")).toString(),
                 QStringLiteral("2003年04月01日"));
        QCOMPARE(scalar(QStringLiteral("SELECT OUTYM FROM T_DAY_INPUT WHERE CID = '51' AND INYM = '2003/04'"))
                     .toString(),
                 QStringLiteral("2003年 4月"));
    }

    // A damaged set is refused before anything changes, naming file and
    // line; a set that fails while it is written is rolled back whole.
    void damagedSets_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("value");  // "<missing>": the file removed
        QTest::addColumn<QString>("named");
        // Refused before anything changed, or failed while written (rolled back).
        QTest::addColumn<bool>("failedWriting");
        const bool refused = false;
        QTest::newRow("file missing") << "T_023.txt" << 0 << 0 << "<missing>"
                                      << "データが見つかりません" << refused;
        QTest::newRow("other company") << "T_002.txt" << 1 << 1 << "52"
                                       << "のものではありません" << refused;
        QTest::newRow("other company, named where") << "T_002.txt" << 1 << 1 << "52"
                                                    << "T_002.txt 1行目: 会社コード「52」" << refused;
        QTest::newRow("other company's line") << "T_010.txt" << 1 << 1 << "52"
                                              << "T_010.txt 1行目" << refused;
        QTest::newRow("code beyond the table") << "T_010.txt" << 1 << 3 << "9999"
                                               << "T_010.txt 1行目" << refused;
        QTest::newRow("code cut short") << "T_004.txt" << 2 << 30 << "027"
                                        << "T_004.txt 2行目" << refused;
        QTest::newRow("voucher code above 1024") << "T_004.txt" << 1 << 1 << "01025"
                                                 << "T_004.txt 1行目" << refused;
        QTest::newRow("amount not a number") << "T_004.txt" << 1 << 15 << "1e5"
                                             << "T_004.txt 1行目" << refused;
        QTest::newRow("rate not a number") << "T_003.txt" << 2 << 9 << "abc"
                                           << "T_003.txt 2行目" << refused;
        QTest::newRow("opening rate not a number") << "T_008.txt" << 1 << 11 << "x"
                                                   << "T_008.txt 1行目" << refused;
        QTest::newRow("fiscal start no day") << "T_002.txt" << 1 << 14 << "2003/13/01"
                                             << "T_002.txt 1行目" << refused;
        QTest::newRow("fiscal end no day") << "T_002.txt" << 1 << 15 << "2004/02/30"
                                           << "T_002.txt 1行目" << refused;
        // The day's cash is kept on 004 alone: the daily entry's cash account
        // must be the one every carry uses.
        QTest::newRow("cash account not 004") << "T_002.txt" << 1 << 26 << "007"
                                              << "T_002.txt 1行目: 現金勘定「007」" << refused;
        QTest::newRow("value count") << "T_010.txt" << 1 << 0 << ""
                                     << "T_010.txt 1行目" << refused;
        QTest::newRow("not CP932") << "T_005.txt" << 0 << 0 << "\x81\x20"
                                   << "T_005.txt 1行目" << refused;
        QTest::newRow("writer fails late") << "T_021.txt" << 1 << 1 << "51"
                                           << "BT_TEKIYO" << true;
        QTest::newRow("duplicated key named")
            << "T_021.txt" << 1 << 1 << "51"
            << "T_021.txt 2行目: キー(CID=51, TEKINO=001)が重複しています。" << true;
        QTest::newRow("a FIFO at a file's name") << "T_007.txt" << 0 << 0 << "<fifo>"
                                                 << "T_007.txt" << refused;
        // A long value is quoted by its first 40 characters only.
        QTest::newRow("257-character code") << "T_010.txt" << 1 << 3 << QString(257, u'9')
                                            << "T_010.txt 1行目" << refused;
        QTest::newRow("257-character amount") << "T_004.txt" << 1 << 15 << QString(257, u'7')
                                              << "T_004.txt 1行目" << refused;
    }
    void damagedSets() {
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(int, pos);
        QFETCH(QString, value);
        QFETCH(QString, named);
        QFETCH(bool, failedWriting);
        QVERIFY(exec(QStringLiteral("UPDATE T_COMP_MAIN SET KANCNG = '1' WHERE CID = '51'")));
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        const QString path = folder_ + file;
        if (value == QStringLiteral("<missing>")) {
            QVERIFY(QFile::remove(path));
        } else if (value == QStringLiteral("<fifo>")) {
            QVERIFY(QFile::remove(path));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            ::alarm(60);  // an import that waits on the FIFO ends the test
        } else if (QTest::currentDataTag() == QByteArray("writer fails late") ||
                   QTest::currentDataTag() == QByteArray("duplicated key named")) {
            QList<QStringList> lines = readSet(path);
            // Two description lines of one key: the second insert fails.
            lines << lines[0];
            writeSet(path, lines);
        } else if (QTest::currentDataTag() == QByteArray("value count")) {
            QList<QStringList> lines = readSet(path);
            lines[0] << QStringLiteral("extra");
            writeSet(path, lines);
        } else if (QTest::currentDataTag() == QByteArray("not CP932")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("\"51\",\"2003/04\",\"\x81\x20\"\r\n");
        } else {
            setValue(path, line, pos, value);
        }
        const QStringList before = dump();
        const QString nendo = QStringLiteral("前の年度");
        SwitchSession({.nendo = nendo});
        const QString label = CurrentNendoLabel(sessionContext()).value_or(QStringLiteral("(no row)"));
        QVERIFY(
            !testenv::ShownAsScreen(ImportConversionSet(sessionContext(), folder_, true, kCompanyName)).ok());
        ::alarm(0);
        QVERIFY2(box.last().text.contains(named), qPrintable(box.last().text));
        if (value.size() > 40)
            QVERIFY2(box.last().text.contains(value.left(40) + QChar(0x2026)) && !box.last().text.contains(value),
                     qPrintable(box.last().text));
        QCOMPARE(box.last().icon, platform::MsgIcon::Warning);
        if (failedWriting) {
            // The row writer's own warning reaches the screen too, before the import's.
            QCOMPARE(box.count(), 2);
            QCOMPARE(box.shown()[0].text,
                     QStringLiteral(
                         "摘要マスタ( BT_TEKIYO )のアクセス中にエラーが発生しました(WriteTekiyoTable)。"));
            QCOMPARE(box.shown()[0].icon, platform::MsgIcon::Warning);
            QCOMPARE(box.shown()[0].title, gstrSoftName);
        }
        QCOMPARE(dump(), before);
        QCOMPARE(TheSession().nendo(), nendo);
        QCOMPARE(CurrentNendoLabel(sessionContext()).value_or(QStringLiteral("(no row)")), label);
    }

    // The import reads the set line by line, twice (checked, then written):
    // a large set comes in in little memory (a whole-file reader takes many
    // times the file's size).
    void largeSetInLittleMemory() {
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        const QString journal = folder_ + QStringLiteral("T_004.txt");
        // RALVEK_LARGE_SET_MB measures a larger file by hand (the limit below
        // then still holds: the memory taken does not grow with the file).
        const qint64 kBytes = qint64(qEnvironmentVariableIntValue("RALVEK_LARGE_SET_MB") > 0
                                         ? qEnvironmentVariableIntValue("RALVEK_LARGE_SET_MB")
                                         : 16)
                              << 20;
        QVERIFY(peakmemory::growSetFile(journal, 2, kBytes));  // DENMENO numbered
        qint64 fileLines = 0;
        {
            QFile f(journal);
            QVERIFY(f.open(QIODevice::ReadOnly));
            while (!f.atEnd()) fileLines += f.readLine().endsWith('\n') ? 1 : 0;
        }
        const QString path = db_->path();
        const auto growth = peakmemory::peakGrowthOf([&] {
            // A connection of its own: one is never carried into a child process.
            const auto cn = platform::Connection::open(path);
            if (!cn) return false;
            gcnKaikei = cn.get();
            ScriptedMsgBox childBox;
            return ImportConversionSet(sessionContext(), folder_, true, kCompanyName).ok();
        });
        QVERIFY(growth);
        QVERIFY(growth->done);
        qInfo("peak growth %ld KiB for a %lld MiB file", growth->kib, kBytes >> 20);
        if (peakmemory::kMeasured)
            QVERIFY2(
                growth->kib < 48 * 1024,
                qPrintable(QStringLiteral("%1 KiB for a %2 MiB file").arg(growth->kib).arg(kBytes >> 20)));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM T_SI_MEISAI WHERE CID = '51'")).toLongLong(),
                 fileLines);
    }

    // What comes in from a conversion set is held to the rules of what is
    // typed: every hostile value is refused before anything changes, naming
    // the file, the line and (where the line could be read) the column.
    void hostileValuesRefused_data() { hostile::addRows(); }
    void hostileValuesRefused() {
        QFETCH(int, field);
        QFETCH(QByteArray, value);
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        // Text (the uncoded number column) and company id in a description
        // line, dates and amounts in a voucher line, after the file's lines.
        QString file = QStringLiteral("T_010.txt");
        QByteArray line;
        QString column;
        switch (field) {
            case hostile::Text:
                line = "\"51\",\"" + value + "\",\"\"";
                column = QStringLiteral("TEKINO(2番目の値)");
                break;
            case hostile::Company:
                line = "\"" + value + "\",\"009\",\"\"";
                column = QStringLiteral("会社コードが現在の会社と違います");
                break;
            case hostile::Date:
                file = QStringLiteral("T_003.txt");
                line = "\"51\",\"00009\",\"009\",\"" + value + "\",\"2003/04/09\",\"\",\"0\",\"0\",\"\"";
                column = QStringLiteral("DENDAY(4番目の値)");
                break;
            case hostile::Amount:
                file = QStringLiteral("T_003.txt");
                line = "\"51\",\"00009\",\"009\",\"2003/04/09\",\"2003/04/09\",\"\",\"" + value + "\",\"0\",\"\"";
                column = QStringLiteral("7番目の値");
                break;
        }
        QFile f(folder_ + file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray content = f.readAll();
        QVERIFY(content.isEmpty() || content.endsWith("\r\n"));
        const qsizetype lineNo = content.count('\n') + 1;
        f.write(line + "\r\n");
        f.close();
        const QByteArray tag = QTest::currentDataTag();
        if (tag == "CR LF in text" || tag == "invalid CP932" || tag == "1 MB value") column.clear();

        const QStringList before = dump();
        box.clear();
        QVERIFY(
            !testenv::ShownAsScreen(ImportConversionSet(sessionContext(), folder_, true, kCompanyName)).ok());
        QCOMPARE(box.count(), 1);
        const QString text = box.last().text;
        QVERIFY2(text.contains(file + QStringLiteral(" %1行目").arg(lineNo)), qPrintable(text.left(300)));
        QVERIFY2(text.contains(column), qPrintable(text.left(300)));
        QVERIFY2(text.size() < 400, qPrintable(text.left(300)));
        QCOMPARE(dump(), before);
    }

    // The imported rows are the company's current year: a previous year left
    // open ends with the import, or the return to the current year would put
    // the saved year back over them.
    void importEndsAnOpenPreviousYear() {
        ScriptedMsgBox box;
        QVERIFY(ExportConversionSet(sessionContext(), folder_));
        QVERIFY(exec(QStringLiteral("CREATE TABLE IF NOT EXISTS T_PREVYEAR (CID TEXT NOT NULL, "
                                    "TEMPNAME TEXT NOT NULL, PRIMARY KEY (CID)) STRICT")));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_PREVYEAR VALUES ('51', '東京銀行会計_51')")));
        SwitchSession({.nowYear = false});

        QVERIFY(ImportConversionSet(sessionContext(), folder_, true, kCompanyName).ok());
        QCOMPARE(PreviousYearOpenCompany(sessionContext()), std::optional<QString>(QString()));
        QVERIFY(NoPreviousYearOpen(sessionContext()));
        // The flag is the screen's to set once the import succeeded.
        QVERIFY(!TheSession().nowYear());
    }

private:
    void addCompany() {
        QVERIFY(
            exec(QStringLiteral(
                     "INSERT INTO T_COMP_MAIN VALUES ('51', '東京銀行会計', 'ﾄｳｷｮｳ', '123-4567', '東京都', "
                     "'千代田区', '1-2', '03-1234-5678', '', '代表', '山田 太郎', NULL, '0', "
                     "'2003/04/01', '2004/03/31', '1', NULL, '0', 12, '2003年04月01日', '2004年03月31日', "
                     "'2003/04', NULL, ?, "
                     "'2004/05/31', '004', 20)"),
                 {qint64(6000000)}));
        // Vouchers out of code order in the table. Their cash follows the
        // opening cash (1,000) and the lines, none of which moves cash.
        for (const auto& [code, day, ydayzan, dayzan, rate] :
             {std::tuple{"00002", "2003/04/02", 1000, 1000, 20.0},
              std::tuple{"00001", "2003/04/01", 1000, 1000, 20.0},
              std::tuple{"00003", "2003/04/03", 1000, 1000, 20.0}}) {
            QVERIFY(exec(QStringLiteral("INSERT INTO T_SIWAKE VALUES ('51', ?, ?, ?, ?, '0', ?, ?, ?)"),
                         {code, code, day, day, qint64(ydayzan) * 10000, qint64(dayzan) * 10000, rate}));
        }
        QVERIFY(exec(QStringLiteral(
                         "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, KRKIN, KSKIN, "
                         "TEKIYO) VALUES ('00001', '001', '51', '2003/04/01', '2003/04', ?, ?, '売上 東𠮷')"),
                     {qint64(12340000), qint64(12340000)}));
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, KRKIN, KSKIN, "
            "TEKIYO) VALUES ('00002', '001', '51', '2003/04/02', '2003/04', 10000, -10000, '銀')")));
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, KRKIN, KSKIN, "
            "TEKIYO) VALUES ('00003', '001', '51', '2003/04/03', '2003/04', 70000, 70000, '')")));
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO T_SI_PATTERN VALUES ('51', '1', '2', '売上', '現金売上', '1', '15')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_TEKIYO VALUES ('51', '001', '計算')")));
        QVERIFY(
            exec(QStringLiteral("INSERT INTO T_HOJOKAMOKU VALUES ('51', '004', '001', '1', '東銀', 50000)")));
        QVERIFY(
            exec(QStringLiteral(
                     "INSERT INTO T_KISYUZAN VALUES ('51', '004', '1', '現金', ?, 1, '1', '', '0', '0', 20)"),
                 {qint64(10000000)}));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_DAY_INPUT VALUES ('51', '2003/04', '2003年 4月')")));
        QVERIFY(exec(QStringLiteral("INSERT INTO T_TUKISIME VALUES ('51', '2003/04', '1', '1', '')")));
        QVERIFY(
            exec(QStringLiteral("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM, KMCODE, KIN1, KIN5, KIN15) "
                                "VALUES ('51', '004', '2003/04', '1', 100000, 100000, 30000)")));
        QVERIFY(
            exec(QStringLiteral("INSERT INTO BT_KANJO (CID, KOCODE, KMCODE, KNBUN, KANNAME, KISYUZAN) "
                                "VALUES ('51', '004', '1', '資産', '現金', 0)")));
        QVERIFY(exec(QStringLiteral("INSERT INTO BT_TEKIYO VALUES ('51', '001', '前期')")));
    }

    std::unique_ptr<testenv::ShippedDb> db_;
    std::unique_ptr<QTemporaryDir> data_;
    QString folder_;
};

QTEST_GUILESS_MAIN(TestEditionConversion)
#include "tst_editionconversion.moc"
