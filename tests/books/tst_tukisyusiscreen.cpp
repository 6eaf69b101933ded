// The monthly income and expense table's screen headless, on the generated
// year of tukisyusifixture.h: its title and months, a wrong range, the whole
// list shown, and a company without months. (The table itself: tst_tukisyusi.)

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "app/startup.h"
#include "gui/books/prtTukibetu.h"
#include "kernel/session.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "support/busyseen.h"
#include "tukisyusifixture.h"

using namespace tukisyusifixture;
using platform::ScriptedMsgBox;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace

class TestTukisyusiScreen : public QObject, protected Year {
    Q_OBJECT

    std::unique_ptr<QWidget> menu_;

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        SwitchSession({.name = kName});
    }

    void init() {
        byNumber_.clear();
        QVERIFY(openCompany());
        QVERIFY(postGeneratedYear());
        // A chart edit gives the total of the selling and administrative
        // expenses the number of 租税公課: it must not count a second time.
        QVERIFY(cn().exec(QStringLiteral("UPDATE T_KANJO SET KMCODE = '726' WHERE KOCODE = '310'")));
        menu_ = std::make_unique<QWidget>();
        menu_->show();
    }

    void cleanup() {
        for (auto* p : platform::report::Preview::openPreviews()) p->close();
        settle();
        menu_.reset();
        db_.reset();
    }

    void theScreen() {
        QPointer<prtTukibetu> s = new prtTukibetu;
        s->showFrom(menu_.get());
        settle();
        QVERIFY(s && s->isVisible());
        QCOMPARE(s->windowTitle(), QStringLiteral("月別収支内訳書 - 個人商店 - 平成22年度"));
        QCOMPARE(gstrCallForm, QStringLiteral("prtTukibetu"));
        QCOMPARE(s->cmbTaisyoNenTuki1->count(), 12);
        QCOMPARE(s->cmbTaisyoNenTuki1->itemText(3), QStringLiteral("2011年 1月"));

        ScriptedMsgBox box;
        s->cmbTaisyoNenTuki1->setCurrentIndex(5);
        s->cmbTaisyoNenTuki2->setCurrentIndex(4);
        s->cmdHyouji->click();
        settle();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text,
                 QStringLiteral("対象年月の指定が間違っています。\r\nもう一度選択しなおしてください。"));
        QCOMPARE(co(QStringLiteral("SELECT COUNT(*) FROM P_TUKISYUSI")), 0);

        // Nothing chosen: the whole list.
        s->cmbTaisyoNenTuki1->setCurrentIndex(-1);
        s->cmbTaisyoNenTuki2->setCurrentIndex(-1);
        s->cmdHyouji->click();
        settle();
        QCOMPARE(box.count(), 1);
        QCOMPARE(s->cmbTaisyoNenTuki2->currentText(), QStringLiteral("2011年 9月"));
        QCOMPARE(line(QStringLiteral("01")), expected(1));
        QCOMPARE(platform::report::Preview::openPreviews().size(), 1);

        s->cmdQuestion->click();
        QCOMPARE(box.last().title, QStringLiteral("会計ソフト"));
        QVERIFY(box.last().text.contains(QStringLiteral("Ａ４版(横)")));
        s->cmdBack->click();
        settle();
        QVERIFY(!s);
        QVERIFY(menu_->isVisible());
    }
    // The hourglass and the progress caption stand from the click until the
    // preview shows or the print hands over (here to the missing printer's
    // message), and are gone after.
    void busyUntilHandedOver() {
        QPointer<prtTukibetu> s = new prtTukibetu;
        s->showFrom(menu_.get());
        settle();
        busyseen::Watch watch(s->lblMessage);
        s->cmdHyouji->click();
        QCOMPARE(busyseen::state(s->lblMessage), QStringLiteral("arrow -"));
        s->cmdInsatu->click();
        QCOMPARE(busyseen::state(s->lblMessage), QStringLiteral("arrow -"));
        QCOMPARE(watch.seen, (QStringList{QStringLiteral("preview: busy 月別収支内訳書作成中！！"),
                                          QStringLiteral("message: busy 月別収支内訳書印刷中！！")}));
        s->unload();
    }

    // A company without months to choose from: the screen says there is
    // nothing to show (as the ledger screens do), reports no failure and
    // builds nothing.
    void anEmptyMonthListHasNoData() {
        QVERIFY(cn().exec(QStringLiteral("DELETE FROM T_DAY_INPUT WHERE CID = ?"), {TheSession().cid()}));
        QVERIFY(cn().exec(QStringLiteral("DELETE FROM P_TUKISYUSI")));
        QPointer<prtTukibetu> s = new prtTukibetu;
        s->showFrom(menu_.get());
        settle();
        QVERIFY(s && s->isVisible());
        QCOMPARE(s->cmbTaisyoNenTuki1->count(), 0);
        ScriptedMsgBox box;
        for (QPushButton* b : {s->cmdHyouji, s->cmdInsatu}) {
            b->click();
            settle();
            QCOMPARE(box.last().text, QStringLiteral("該当データがありません。"));
        }
        QCOMPARE(box.count(), 2);
        QCOMPARE(co(QStringLiteral("SELECT COUNT(*) FROM P_TUKISYUSI")), 0);
        QVERIFY(platform::report::Preview::openPreviews().isEmpty());
        s->cmdBack->click();
        settle();
    }

};

QTEST_MAIN(TestTukisyusiScreen)
#include "tst_tukisyusiscreen.moc"
