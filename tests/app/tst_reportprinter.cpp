// Report printing by name: the refusals and their messages, the preview and a
// database failure. (The chart-of-accounts list itself: tests/reports/tst_chartlist.)

#include <QPrinterInfo>
#include <QtTest>

#include "app/startup.h"
#include "gui/common/reportprinter.h"
#include "kernel/globals.h"
#include "platform/connection.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "support/chartlistfixture.h"
#include "support/testenv.h"

namespace {

const QString kNoPrinter = QStringLiteral(
    "プリンタドライバがインストールされていません。\rプリンタドライバをインストールして下さい。");
const QString kNotFound = QStringLiteral(
    "ファイルが見つかりません。\rパス、ファイル名の確認、使用可能なファイルかを確認して下さい。");

}  // namespace

// Each test gets a fresh shipped database filled by the chart-list fixture. It is fresh because
// one test drops a table and another clears gcnKaikei, and neither restores what it changed.
class TestReportPrinter : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::ShippedDb> db_;
    platform::Connection* cn_ = nullptr;  // db_'s connection

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        QVERIFY(IsReportRegistered(QStringLiteral("R_KANJO_LISTH")));
    }

    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        cn_ = &db_->connection();
        chartlistfixture::fill(*cn_);
    }

    void cleanup() {
        // Previews are non-modal and stay open after PrintAccessReport returns. Deleting them here
        // keeps openPreviews() empty for the next test's checks.
        for (platform::report::Preview* p : platform::report::Preview::openPreviews()) delete p;
        db_.reset();
    }

    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank name, preview") << "" << 0 << QStringLiteral("レポート名を指定して下さい。");
        // A name of only spaces is refused like an empty one, since the name is trimmed, as the
        // preview test's padded name shows.
        QTest::newRow("blank name, print") << "   " << 1 << QStringLiteral("レポート名を指定して下さい。");
        // Only mode 0 (preview) and mode 1 (print) are accepted, so 2 and -1 are both refused.
        QTest::newRow("mode 2") << "R_KANJO_LISTH" << 2 << QStringLiteral("モードが誤っています。");
        QTest::newRow("mode -1") << "R_KANJO_LISTH" << -1 << QStringLiteral("モードが誤っています。");
        // An unknown report gives the same not-found message in either mode.
        QTest::newRow("unknown report, preview") << "R_NONE" << 0 << kNotFound;
        QTest::newRow("unknown report, print") << "R_NONE" << 1 << kNotFound;
        QTest::newRow("no printer") << "R_KANJO_LISTH" << 1 << kNoPrinter;
    }
    void refusals() {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(QString, message);
        // The no-printer refusal can only happen on a machine without printers, so the row is
        // skipped elsewhere.
        if (message == kNoPrinter && !QPrinterInfo::availablePrinters().isEmpty()) {
            QSKIP("this machine has a printer");
        }
        platform::ScriptedMsgBox box;
        // Every refusal returns false and shows exactly one plain OK box, titled with
        // gstrSoftName, with no preview left open.
        QVERIFY(!PrintAccessReport(name, mode));
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text, message);
        QCOMPARE(box.last().title, gstrSoftName);
        QCOMPARE(box.last().icon, platform::MsgIcon::None);
        QCOMPARE(box.last().buttons, platform::MsgButtons::Ok);
        QVERIFY(platform::report::Preview::openPreviews().isEmpty());
    }

    void previewOpensMaximisedAndNonModal() {
        platform::ScriptedMsgBox box;
        // The padding is trimmed off, so the document's name comes out without spaces.
        QVERIFY(PrintAccessReport(QStringLiteral(" R_KANJO_LISTH "), 0));
        QCOMPARE(box.count(), 0);
        const auto previews = platform::report::Preview::openPreviews();
        QCOMPARE(previews.size(), 1);
        platform::report::Preview* p = previews.first();
        QVERIFY(p->isVisible());
        QVERIFY(!p->isModal());
        QVERIFY(p->windowState() & Qt::WindowMaximized);
        QCOMPARE(p->document().name, QStringLiteral("R_KANJO_LISTH"));
        // QTRY_COMPARE waits, since the page count appears only once the preview has been laid
        // out. The fixture's rows fill two pages.
        QTRY_COMPARE(p->previewPageCount(), 2);
    }

    void databaseFailureIsReported() {
        platform::ScriptedMsgBox box;
        // With the work table gone, the report's data step fails. The message starts with the
        // error number and names the table.
        QVERIFY(cn_->exec(QStringLiteral("DROP TABLE WK_KANJO_PRINT")));
        QVERIFY(!PrintAccessReport(QStringLiteral("R_KANJO_LISTH"), 0));
        QCOMPARE(box.count(), 1);
        QVERIFY2(box.last().text.startsWith(QStringLiteral("エラーNo:1\r")), qPrintable(box.last().text));
        QVERIFY(box.last().text.contains(QStringLiteral("WK_KANJO_PRINT")));
        QVERIFY(platform::report::Preview::openPreviews().isEmpty());

        // With no connection at all, a different message is shown, and this one carries a warning
        // icon.
        gcnKaikei = nullptr;
        QVERIFY(!PrintAccessReport(QStringLiteral("R_KANJO_LISTH"), 0));
        QCOMPARE(box.last().text,
                 QStringLiteral("Accessファイルオープン中にエラーが発生しました(PrintAccessReport)。"));
        QCOMPARE(box.last().icon, platform::MsgIcon::Warning);
    }
};

QTEST_MAIN(TestReportPrinter)
#include "tst_reportprinter.moc"
