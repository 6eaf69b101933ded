// What text may be stored, whatever brings it in (a box, a file, another
// program): every value passes the row writers, which refuse what the CP932
// backup cannot give back the same (tag characters included) and store the
// look-alikes as their CP932 twins; the readers' amounts take only half- and
// full-width digits, with leading zeros read. A backup and a restore then
// give every stored text back as it was stored.

#include <QDir>
#include <QtTest>
#include <memory>

#include "kernel/session.h"
#include "kernel/globals.h"
#include "ledger/core/rowwriters.h"
#include "ledger/core/valuecheck.h"
#include "ledger/maintenance/restore.h"
#include "ledger/maintenance/textbackup.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "support/testenv.h"

using platform::ScriptedMsgBox;

namespace {

const QString kCompanyName = QStringLiteral("テスト商店");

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

// The company the descriptions belong to, on the program's connection.
LedgerContext ctx51() {
    return LedgerContext(gcnKaikei, QStringLiteral("51"));
}

// A description written as every reader writes it: through its row writer,
// in a transaction.
bool writeDescription(const QString& number, const QString& text) {
    platform::Transaction tx(*gcnKaikei);
    return WriteTekiyoTable(ctx51(), {QString(), QStringLiteral("51"), number, text},
                            QStringLiteral("T_TEKIYO")) &&
           tx.commit();
}

QStringList descriptions() {
    QStringList out;
    const auto rows =
        gcnKaikei->query(QStringLiteral("SELECT TEKINO, TENAME FROM T_TEKIYO WHERE CID = '51' ORDER BY TEKINO"));
    for (const platform::Row& r : *rows) out << r.text(0) + QLatin1Char('|') + r.text(1);
    return out;
}

}  // namespace

class TestStoredText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::isolate(); }

    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        data_ = std::make_unique<QTemporaryDir>();
        gstrDataPath = data_->path() + QLatin1Char('/');
        gstrSoftName = QStringLiteral("Ralvek");
        SwitchSession({.cid = QStringLiteral("51")});
        QVERIFY(exec(QStringLiteral(
            "INSERT INTO T_COMP_MAIN VALUES ('51', 'テスト商店', 'ﾃｽﾄ', '123-4567', NULL, '東京都', '1-2', "
            "'03-1234-5678', '', NULL, '山田 太郎', NULL, '0', '2003/04/01', '2004/03/31', '1', NULL, '0', 12, "
            "NULL, NULL, '2003/04', NULL, 0, '2004/05/31', '004', 1)")));
        QVERIFY(exec(QStringLiteral("DELETE FROM T_TEKIYO WHERE CID = '51'")));
    }

    void cleanup() {
        db_.reset();
        data_.reset();
    }

    void texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");  // empty: refused
        const QString refused;
        QTest::newRow("plain") << QStringLiteral("現金売上 ｶﾅ ①") << QStringLiteral("現金売上 ｶﾅ ①");
        QTest::newRow("tag character") << QStringLiteral("売上\U000E0041") << refused;
        QTest::newRow("cancel tag") << QStringLiteral("\U000E007F") << refused;
        QTest::newRow("tag begin") << QStringLiteral("旗\U000E0001") << refused;
        QTest::newRow("wave dash") << QStringLiteral("10〜20") << QStringLiteral("10～20");
        QTest::newRow("minus sign") << QStringLiteral("−5") << QStringLiteral("－5");
        QTest::newRow("em dash") << QStringLiteral("A—B") << QStringLiteral("A―B");
        QTest::newRow("double vertical line") << QStringLiteral("‖") << QStringLiteral("∥");
        QTest::newRow("cent, pound, not") << QStringLiteral("¢£¬") << QStringLiteral("￠￡￢");
        QTest::newRow("yen sign") << QStringLiteral("¥100") << refused;
        QTest::newRow("outside CP932") << QStringLiteral("𠮷野家") << refused;
    }
    // Each text refused by the writer (nothing stored) or stored in its CP932
    // form; what was stored comes back the same from a backup and a restore.
    void texts() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        ScriptedMsgBox box;
        QCOMPARE(writeDescription(QStringLiteral("001"), text), !stored.isEmpty());
        QCOMPARE(valuecheck::CheckText(text).isEmpty(), !stored.isEmpty());
        if (stored.isEmpty()) {
            QCOMPARE(descriptions(), QStringList());
            return;
        }
        QCOMPARE(descriptions(), QStringList{QStringLiteral("001|") + stored});
        const QString folder = data_->path() + QStringLiteral("/set/");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(DataBackUp(sessionContext(), BackupKind::Chosen, kCompanyName, {}, [&] {
                    return std::optional<QString>(folder);
                }).ok());
        QVERIFY(exec(QStringLiteral("DELETE FROM T_TEKIYO WHERE CID = '51'")));
        QVERIFY(RestoreBackupSet(sessionContext(), folder, kCompanyName).ok());
        QCOMPARE(descriptions(), QStringList{QStringLiteral("001|") + stored});
    }

    // Every statement form of the row writers stores a text by the same rule:
    // a value list, a named row, a batch of rows and the compiled inserter of
    // rows read from files (which sees only what FirstRefusedValue passed).
    void everyStatementFormStoresTheSameText_data() { texts_data(); }
    void everyStatementFormStoresTheSameText() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        const QString table = QStringLiteral("T_TEKIYO");
        const QString padded = QStringLiteral("  ") + text + QStringLiteral(" ");
        const std::optional<RowRefusal> refusal =
            FirstRefusedValue(WriteTekiyoTable, {QString(), QStringLiteral("51"), QStringLiteral("001"), padded}, 1,
                              table);
        QCOMPARE(!refusal, !stored.isEmpty());
        if (stored.isEmpty()) return;
        ScriptedMsgBox box;
        platform::Transaction tx(*gcnKaikei);
        QVERIFY(WriteTekiyoTable(ctx51(), {QString(), QStringLiteral("51"), QStringLiteral("001"), padded},
                                 table));
        QVERIFY(WriteRow(ctx51(),
                         WriterRow(WriteTekiyoTable)
                             .set("CID", QStringLiteral("51"))
                             .set("TEKINO", QStringLiteral("002"))
                             .set("TENAME", padded),
                         table));
        QVERIFY(WriteRows(ctx51(), WriteTekiyoTable,
                          {{QString(), QStringLiteral("51"), QStringLiteral("003"), padded}}, table));
        {
            CheckedRowInserter inserter(ctx51(), WriteTekiyoTable, table);
            const QString number = QStringLiteral("004");
            const QString cid = QStringLiteral("51");
            const QStringView values[] = {cid, number, padded};
            QVERIFY(inserter.insert(values));
        }
        QVERIFY(tx.commit());
        QCOMPARE(box.count(), 0);
        QStringList expected;
        for (const char* n : {"001", "002", "003", "004"}) expected << QString::fromLatin1(n) + QLatin1Char('|') + stored;
        QCOMPARE(descriptions(), expected);
    }

    // Amounts from files: only half- and full-width digits are digits, and
    // leading zeros are read.
    void amounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("yen");  // -1: refused
        QTest::newRow("leading zeros") << QStringLiteral("0000000000000001") << qint64(1);
        QTest::newRow("full-width") << QStringLiteral("１２３") << qint64(123);
        QTest::newRow("circled digits") << QStringLiteral("⑫,③④⑤") << qint64(-1);
        QTest::newRow("superscript") << QStringLiteral("1²") << qint64(-1);
    }
    void amounts() {
        QFETCH(QString, text);
        QFETCH(qint64, yen);
        const std::optional<Currency> value = Currency::parse(text);
        QCOMPARE(value.has_value(), yen >= 0);
        if (yen >= 0) QCOMPARE(*value, Currency::fromYen(yen));
    }

private:
    std::unique_ptr<testenv::ShippedDb> db_;
    std::unique_ptr<QTemporaryDir> data_;
};

QTEST_GUILESS_MAIN(TestStoredText)
#include "tst_storedtext.moc"
