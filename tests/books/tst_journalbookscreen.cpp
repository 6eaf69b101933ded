// The journal book's screen headless: the messages of an empty list, the
// default range, the names of the range boxes, and the daily entry opened on
// the range and returning to the journal book. (The book itself:
// tst_journalbook.)

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "app/startup.h"
#include "gui/books/prtSiwakeNikki.h"
#include "gui/common/reportprinter.h"
#include "gui/entry/InpKantanSiwake.h"
#include "journalfixture.h"
#include "kernel/session.h"
#include "ledger/books/worktables.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "platform/threads.h"
#include "statements/statementfixture.h"
#include "support/heldpdfwrite.h"
#include "support/heldwriter.h"

using namespace journalfixture;
using platform::ScriptedMsgBox;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The journal book's work table, one line a row, in the order written.
QStringList rows(platform::Connection& cn) {
    QStringList out;
    const auto all = cn.query(QStringLiteral("SELECT * FROM T_SIALL_OUT ORDER BY rowid"));
    if (!all) return {QStringLiteral("query failed")};
    for (const auto& r : *all) {
        QStringList cells;
        for (int c = 0; c < r.size(); ++c) cells << r.text(c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace

class TestJournalBookScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Company> co_;
    std::unique_ptr<QWidget> menu_;

    QPointer<prtSiwakeNikki> openScreen() {
        QPointer<prtSiwakeNikki> s = new prtSiwakeNikki;
        s->showFrom(menu_.get());
        settle();
        return s;
    }

    static void closePreviews() {
        for (auto* p : platform::report::Preview::openPreviews()) p->close();
        settle();
    }

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        SwitchSession({.name = fixture::kCompanyName});
    }

    void init() {
        co_ = std::make_unique<fixture::Company>();
        QVERIFY(co_->open());
        QVERIFY(addSample(co_->cn()));
        menu_ = std::make_unique<QWidget>();
        menu_->show();
    }

    void cleanup() {
        closePreviews();
        menu_.reset();
        co_.reset();
    }

    // Without vouchers each action says so and does nothing else.
    void noVouchers() {
        QVERIFY(co_->cn().exec(QStringLiteral("DELETE FROM T_SIWAKE")));
        QPointer<prtSiwakeNikki> s = openScreen();
        QVERIFY(s && s->isVisible());
        QCOMPARE(s->cmbTaisyoHizuke1->count(), 0);
        ScriptedMsgBox box;
        s->cmdHyouji->click();
        s->cmdInsatu->click();
        s->cmdSyusei->click();
        settle();
        QCOMPARE(box.count(), 3);
        for (const auto& m : box.shown()) QCOMPARE(m.text, QStringLiteral("仕訳伝票が存在しません"));
        QVERIFY(platform::report::Preview::openPreviews().isEmpty());
        QVERIFY(s->isVisible());
        s->cmdBack->click();
        settle();
        QVERIFY(!s);
        QVERIFY(menu_->isVisible());
    }
    // 印刷: the book's table is built while the screen answers, the message
    // "印刷データを作成中..." standing and the screen's actions waiting, and
    // the file handed to the print system (a stand-in here) is the book the
    // build on the window's thread prints. Its PDF is written on a thread,
    // the window answering and the message standing until the file is
    // handed over; the program's exit that gives the file up names it, and
    // nothing is printed then. Closed while the table is written, the screen
    // goes at once and the print goes on: the book is printed, once. Without
    // a printer, the message says so.
    void printWhileBuilt() {
        QStringList printed;
        SetPrintStandIn(
            [&](const QString& name, const QString& pdf) { printed << name << fixture::pdfText(pdf); });
        ScriptedMsgBox box;
        QPointer<prtSiwakeNikki> s = openScreen();
        QVERIFY(s);
        {
            testenv::HeldWriter held;
            s->cmdInsatu->click();
            QTRY_VERIFY(held.writing);
            bool answered = false;
            QTimer::singleShot(0, [&] { answered = true; });
            QTRY_VERIFY(answered);
            QVERIFY(s->lblMessage->isVisible());
            QCOMPARE(s->lblMessage->text(), QStringLiteral("印刷データを作成中..."));
            s->cmdInsatu->click();
            s->cmdHyouji->click();
            QVERIFY(printed.isEmpty());
            held.released = true;
            QTRY_COMPARE(printed.size(), 2);
        }
        QVERIFY(!s->lblMessage->isVisible());
        QVERIFY(platform::report::Preview::openPreviews().isEmpty());
        QCOMPARE(printed.first(), QStringLiteral("R_SIWAKE_NIKKI"));
        const QStringList table = rows(co_->cn());
        QVERIFY(!table.isEmpty());
        QVERIFY(fixture::shown(
            BuildSiwakeNikki(CurrentLedgerContext(), range("00001", "00012", "2010/04/01", "2010/11/15"))));
        QCOMPARE(rows(co_->cn()), table);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("old.pdf"));
        QVERIFY(WriteReportPdf(QStringLiteral("R_SIWAKE_NIKKI"), pdf));
        QCOMPARE(printed.last(), fixture::pdfText(pdf));

        {
            testenv::HeldPdfWrite pdf;
            s->cmdInsatu->click();
            QTRY_VERIFY(pdf.drawing);
            bool answered = false;
            QTimer::singleShot(0, [&] { answered = true; });
            QTRY_VERIFY(answered);
            QCOMPARE(s->lblMessage->text(), QStringLiteral("印刷データを作成中..."));
            QVERIFY(s->lblMessage->isVisible());
            QCOMPARE(platform::threads::endUsersFiles(0), QStringList{QStringLiteral("仕訳日記帳（印刷）")});
            pdf.released = true;
            QTRY_VERIFY(!s->lblMessage->isVisible());
        }
        settle();
        QCOMPARE(printed.size(), 2);
        QCOMPARE(box.count(), 0);

        QVERIFY(co_->cn().exec(QStringLiteral("DELETE FROM T_SIALL_OUT WHERE rowid > 2")));
        const QStringList before = rows(co_->cn());
        {
            testenv::HeldWriter held;
            s->cmdInsatu->click();
            QTRY_VERIFY(held.writing);
            s->cmdBack->click();
            QTRY_VERIFY(s.isNull());
            QVERIFY(WorkTablesBeingWritten());
            held.released = true;
            QTRY_COMPARE(printed.size(), 4);
            QVERIFY(!held.stopSeen);
            QVERIFY(testenv::HeldWriter::waitForWriters());
        }
        settle();
        QCOMPARE(rows(co_->cn()), table);
        QCOMPARE(printed.size(), 4);
        QCOMPARE(printed.last(), fixture::pdfText(pdf));
        SetPrintStandIn({});
        QCOMPARE(box.count(), 0);

        // Without a printer the book is built and the message says so.
        if (platform::report::printerNames().isEmpty()) {
            s = openScreen();
            s->cmdInsatu->click();
            QTRY_COMPARE(box.count(), 1);
            QCOMPARE(box.shown().front().text, platform::report::noPrinterMessage());
            QTRY_VERIFY(!s->lblMessage->isVisible());
            QCOMPARE(platform::report::Preview::pdfWritesRunning(), 0);
            s->cmdBack->click();
            QTRY_VERIFY(s.isNull());
        }
    }

    // Nothing chosen: the first to the last voucher, shown as chosen.
    void theDefaultRange() {
        QPointer<prtSiwakeNikki> s = openScreen();
        QVERIFY(s);
        QCOMPARE(s->cmbTaisyoHizuke1->currentIndex(), -1);
        ScriptedMsgBox box;
        s->cmdHyouji->click();
        QTRY_COMPARE(platform::report::Preview::openPreviews().size(), 1);
        QTRY_VERIFY(platform::report::Preview::openPreviews().first()->report().complete());
        QCOMPARE(box.count(), 0);
        QCOMPARE(header(co_->cn()).mid(5), (QStringList{"2010/04/01", "2010/11/15", "1", "12"}));
        QCOMPARE(s->cmbTaisyoHizuke1->currentText(), QStringLiteral("2010/04/01"));
        QCOMPARE(s->cmbTaisyoHizuke2->currentText(), QStringLiteral("2010/11/15"));
        QCOMPARE(platform::report::Preview::openPreviews().size(), 1);
        s->cmdBack->click();
        settle();
    }
    // Assistive technology names each range box by its label, also once a
    // day is chosen (the day is its value); a box named only by a buddy label
    // takes the label's text.
    void theRangeBoxesKeepTheirNames() {
        QPointer<prtSiwakeNikki> s = openScreen();
        QVERIFY(s);
        QWidget other;
        QLabel label(QStringLiteral("対象年月"), &other);
        QComboBox labelled(&other);
        labelled.addItems({QStringLiteral("2010年 4月"), QStringLiteral("2010年 5月")});
        label.setBuddy(&labelled);
        const QList<QPair<QComboBox*, QString>> boxes{
            {s->cmbTaisyoHizuke1, QStringLiteral("処理日付（開始）")},
            {s->cmbTaisyoHizuke2, QStringLiteral("処理日付（終了）")},
            {&labelled, QStringLiteral("対象年月")}};
        for (const auto& [box, name] : boxes) {
            QVERIFY(box->count() > 1);
            box->setCurrentIndex(1);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
            QVERIFY(a);
            QCOMPARE(a->role(), QAccessible::ComboBox);
            QCOMPARE(a->text(QAccessible::Name), name);
            QCOMPARE(a->text(QAccessible::Value), box->itemText(1));
            QCOMPARE(a->childCount(), 1);
            QCOMPARE(a->child(0)->object(), box->view());
        }
        s->cmdBack->click();
        settle();
    }
    // 修正 opens the range in the daily entry; closing it shows the journal
    // book again with the range still chosen.
    void correctingOpensTheDailyEntry() {
        QPointer<prtSiwakeNikki> s = openScreen();
        QVERIFY(s);
        s->cmbTaisyoHizuke1->setCurrentIndex(0);
        s->cmbTaisyoHizuke2->setCurrentIndex(0);
        s->cmdSyusei->click();
        settle();
        QCOMPARE(gstrCallForm, QStringLiteral("prtSiwakeNikki"));
        QPointer<InpKantanSiwake> entry;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<InpKantanSiwake*>(w); e && e->isVisible()) entry = e;
        QVERIFY(entry);
        QCOMPARE(entry->context().callForm, QStringLiteral("prtSiwakeNikki"));
        QCOMPARE(entry->context().range.minDenCode, QStringLiteral("00001"));
        QCOMPARE(entry->context().range.maxDenCode, QStringLiteral("00001"));
        QCOMPARE(entry->denpyo()[0], QStringLiteral("00001"));
        QVERIFY(!s->isVisible());

        entry->setLoaded(false);  // no question about edits
        entry->close();
        settle();
        QVERIFY(s && s->isVisible());
        QCOMPARE(s->cmbTaisyoHizuke1->currentText(), QStringLiteral("2010/04/01"));
        QCOMPARE(s->cmbTaisyoHizuke1->count(), 3);
        s->cmdBack->click();
        settle();
        QVERIFY(menu_->isVisible());
    }
    void theHelpBox() {
        QPointer<prtSiwakeNikki> s = openScreen();
        ScriptedMsgBox box;
        s->cmdQuestion->click();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().title, QStringLiteral("会計ソフト"));
        QVERIFY(box.last().text.contains(QStringLiteral("Ａ４版(縦)")));
        QCOMPARE(s->windowTitle(),
                 QStringLiteral("仕訳日記帳 - テスト商事株式会社 - ") + TheSession().nendo());
        s->cmdBack->click();
        settle();
    }
};

QTEST_MAIN(TestJournalBookScreen)
#include "tst_journalbookscreen.moc"
