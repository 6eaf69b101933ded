// The daily entry screen driven headless: the load as each opener opens it,
// the three grids as loaded, the keyboard flow between the grids, a load
// that fails, and closing with and without unsaved edits.

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "entryfixture.h"
#include "ledger/core/dayvouchers.h"
#include "platform/clock.h"
#include "platform/imdate.h"
#include "platform/imnumber.h"
#include "platform/msgbox.h"
#include "support/inputmethod.h"

using entrytest::Book;
using entrytest::openEntry;
using platform::FixedClock;
using platform::MsgIcon;
using platform::ScriptedMsgBox;

namespace {

const QString kLoadFailure =
    QStringLiteral("ワークテーブルの更新中にエラーが発生しました(set_spread_sheet12)。");
// The close question includes its trailing CR LF, and QCOMPARE checks every character, so that
// line break is part of what closingAsksAboutUnsavedEdits expects.
const QString kCloseQuestion = QStringLiteral("編集中のデータが未登録ですが、終了しても宜しいですか？\r\n");

// Reads a number box as Currency through valueOrZero, so an empty box compares as zero yen instead
// of failing; every total checked below goes through it.
Currency yenOf(const platform::ImNumber* box) {
    return box->valueOrZero();
}

}  // namespace

// QtTest runs init before each slot and cleanup after it, so each test starts with a fresh Book
// and a newly shown opener and depends on no other test's data.
class TestEntryScreen : public QObject {
    Q_OBJECT

private:
    // Reset only in cleanup, after the screen has been closed, so the screen never outlives the
    // book it reads from.
    std::unique_ptr<Book> book_;
    QWidget* opener_ = nullptr;
    // A QPointer drops to null once the screen is deleted after closing; the tests wait on
    // !screen_ for that, and cleanup passes it to closeQuietly whether or not the screen still
    // exists.
    QPointer<InpKantanSiwake> screen_;

    // The count comes back as text and toInt turns it into a number; an empty result reads as 0.
    int voucherCount() { return book_->text("SELECT count(*) FROM T_SIWAKE WHERE CID = '01'").toInt(); }

    // The vouchers up to `day`, made as the menus' opening makes them.
    void makeVouchersUpTo(const QDate& day) {
        // The clock lives only for this call, so a test sets its own clock afterwards for the
        // screen's opening; with day 5 the later tests find five vouchers, one per day, with
        // voucher 00004 dated day 4.
        FixedClock clock(day);
        QVERIFY(make_new_siwake_data(CurrentLedgerContext(), QStringLiteral("2000/01/01"),
                                     QStringLiteral("2001/03/31")));
    }

    // Adds one detail line under an existing voucher with the same amount on both sides; SIDAY
    // copies the voucher's DENDAY, and DATEYM takes its first seven characters, so yyyy/mm/dd
    // gives yyyy/mm.
    void addLine(const QString& denCode, const QString& lineNo, const QString& sisyu, const QString& debit,
                 const QString& debitSub, const QString& credit, qint64 amount, const QString& tekiyo,
                 const QString& tecode = QString(), const QString& ptcode = QString()) {
        // If denCode names no voucher, the day comes back empty and the line is stored with an
        // empty SIDAY and DATEYM.
        const QString day =
            book_->text("SELECT DENDAY FROM T_SIWAKE WHERE CID = '01' AND DENCODE = ?", {denCode});
        QVERIFY(book_->cn().exec(
            "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRHOKOCODE, "
            "KRKIN,"
            " KSKOCODE, KSKIN, TEKIYO, TECODE, ptcode) VALUES (?, ?, '01', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {denCode, lineNo, day, day.left(7), sisyu, debit, debitSub, entrytest::yen(amount), credit,
             entrytest::yen(amount), tekiyo, tecode, ptcode}));
    }

private slots:
    void initTestCase() { testenv::isolate(); }

    // The opener is shown first so that each test can check that the screen hides it and shows it
    // again.
    void init() {
        book_ = std::make_unique<Book>();
        QVERIFY(book_->open());
        opener_ = new QWidget;
        opener_->setWindowTitle(QStringLiteral("stand-in opener"));
        opener_->show();
    }

    // The screen closes before the opener is deleted, because closing can show the opener again;
    // the book goes last.
    void cleanup() {
        entrytest::closeQuietly(screen_);
        delete opener_;
        opener_ = nullptr;
        book_.reset();
    }

    void openedFromTheMenuShowsTheNewestDay() {
        // No vouchers are made beforehand, so the menu opening creates them itself: ten up to the
        // clock's day 10, and the newest, 00010, is shown.
        FixedClock clock(QDate(2000, 1, 10));
        ScriptedMsgBox box;
        screen_ = openEntry(opener_, QStringLiteral("MainMenu"));
        QVERIFY(screen_ && screen_->isVisible());
        QCOMPARE(box.count(), 0);
        QVERIFY(!opener_->isVisible());
        QCOMPARE(voucherCount(), 10);
        QCOMPARE(screen_->context().range.maxDenCode, QStringLiteral("00010"));
        QCOMPARE(screen_->windowTitle(), QStringLiteral("簡易仕訳入力 - 家計簿 - 平成12年度"));
        QCOMPARE(screen_->Label1->text(), QStringLiteral("ミルト入力"));
        QCOMPARE(screen_->txtSyoriNen->text(), QStringLiteral("2000/01/10"));
        QCOMPARE(screen_->denpyo()[0], QStringLiteral("00010"));
        QCOMPARE(screen_->denpyo()[2], QStringLiteral("2000/01/10"));
        // With nothing entered, the previous day's balance and today's balance are the same 50000.
        QCOMPARE(yenOf(screen_->txtZenjituZandaka), Currency::fromYen(50000));
        QCOMPARE(yenOf(screen_->txtHonjituZandaka), Currency::fromYen(50000));
        QVERIFY(screen_->txtRate->isHidden());
        // The load's transaction must be finished whichever way the load ends; the failure test
        // checks the same thing after a rollback.
        QVERIFY(!gcnKaikei->inTransaction());
        QVERIFY(screen_->isDayLoaded());
        // On a screen lower than its preferred height (the test screen is
        // 800 x 800) the window, its buttons at the bottom included, stays on
        // the screen.
        const QRect area = screen_->screen()->availableGeometry();
        // frameGeometry includes the window frame, so this checks the whole window, bottom buttons
        // included, against the usable area.
        const QRect frame = screen_->frameGeometry();
        QVERIFY2(frame.top() >= area.top() && frame.bottom() <= area.bottom(),
                 qPrintable(QStringLiteral("%1 to %2").arg(frame.top()).arg(frame.bottom())));
    }

    void openedWithAVoucherRangeCreatesNoVoucher() {
        // Vouchers exist up to day 5, and the clock is then set to day 10; opening with the range
        // 00002 to 00004 must create nothing (the count stays 5) and shows the range's last
        // voucher, dated day 4.
        makeVouchersUpTo(QDate(2000, 1, 5));
        FixedClock clock(QDate(2000, 1, 10));
        screen_ = openEntry(opener_, QStringLiteral("prtSiwakeNikki"), QStringLiteral("00002"),
                            QStringLiteral("00004"));
        QVERIFY(screen_ && screen_->isVisible());
        QCOMPARE(voucherCount(), 5);
        QCOMPARE(screen_->txtSyoriNen->text(), QStringLiteral("2000/01/04"));
        QCOMPARE(screen_->denpyo()[0], QStringLiteral("00004"));
        // Nothing edited: closing asks nothing and shows the opener again.
        ScriptedMsgBox box;
        screen_->cmdBack->click();
        // The screen is gone only after events have run, so QTRY_VERIFY waits for the pointer to
        // drop.
        QTRY_VERIFY(!screen_);
        QCOMPARE(box.count(), 0);
        QVERIFY(opener_->isVisible());
    }

    void aMissingVoucherClosesWithAMessage() {
        makeVouchersUpTo(QDate(2000, 1, 5));
        ScriptedMsgBox box;
        // Only vouchers 00001 to 00005 exist, so 00099 finds nothing: exactly one message, then
        // the screen closes and the opener comes back.
        screen_ = openEntry(opener_, QStringLiteral("InpSoukanjoMotchoH"), QStringLiteral("00099"),
                            QStringLiteral("00099"));
        QTRY_VERIFY(!screen_);
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text, QStringLiteral("この伝票は存在しません"));
        QVERIFY(opener_->isVisible());
    }

    // The grids of a day with amounts, descriptions and free lines; the
    // screenshot of this day is left in /tmp for a look.
    void gridsShowTheDay() {
        makeVouchersUpTo(QDate(2000, 1, 5));
        auto& cn = book_->cn();
        // Account 180 has both KIN4 = 999 and KIN5 = 123456 for the month; grid 1 showing 123456
        // proves that day 5 reads KIN5.
        QVERIFY(
            cn.exec("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM, KMCODE, KIN4, KIN5) VALUES"
                    " ('01', '180', '2000/01', '511', ?, ?), ('01', '263', '2000/01', '714', 0, ?)",
                    {entrytest::yen(999), entrytest::yen(123456), entrytest::yen(3000)}));
        QVERIFY(cn.exec("INSERT INTO T_TEKIYO VALUES ('01', '001', '一月分'), ('01', '002', '預け入れ')"));
        QVERIFY(cn.exec(
            "INSERT INTO T_SI_PATTERN VALUES ('01', '121', '101', '預金預け入れ', '預け入れ', '1', '')"));
        // Gives account 012 sub-accounts so that grid 3's column 4 has the two entries to offer.
        QVERIFY(cn.exec("UPDATE T_KANJO SET HOJOSET = 'Y', HOSETNO = 'N' WHERE KOCODE = '012'"));
        QVERIFY(
            cn.exec("INSERT INTO T_HOJOKAMOKU VALUES ('01', '012', '01', '01', 'みずほ', 0),"
                    " ('01', '012', '02', '02', 'ゆうちょ', 0)"));
        // Lines with SISYU '0' belong to the grid rows (salary and food); the three '1' lines of
        // voucher 00005 are the free lines, and voucher 00004's line is another day's and must not
        // show.
        addLine("00005", "001", "0", "004", "", "180", 123456, "一月分", "001");
        addLine("00005", "002", "1", "012", "02", "004", 10000, "預け入れ", "002", "121101");
        addLine("00005", "003", "1", "012", "", "004", 2000, "小銭");
        addLine("00005", "004", "1", "263", "", "012", 800, "スーパー");
        addLine("00005", "005", "0", "263", "", "004", 3000, "");  // the food row's line
        addLine("00004", "001", "1", "263", "", "004", 1, "前日の行");  // another day's line

        FixedClock clock(QDate(2000, 1, 5));
        screen_ = openEntry(opener_, QStringLiteral("MainMenu"));
        QVERIFY(screen_);
        platform::SpreadGrid* g1 = screen_->spdSS1;
        platform::SpreadGrid* g2 = screen_->spdSS2;
        platform::SpreadGrid* g3 = screen_->spdSS3;

        // Grid 1: the income accounts in order, day 5 read from KIN5.
        QStringList names;
        for (int r = 1; r <= g1->maxRows(); ++r) names << g1->text(r, 1);
        QCOMPARE(names,
                 QStringList({"給料", "賞与", "年金", "副収入", "児童手当", "臨時収入", "その他の収入"}));
        // value is the raw number and text is the shown form with thousands separators.
        QCOMPARE(g1->value(1, 2), QStringLiteral("123456"));
        QCOMPARE(g1->text(1, 2), QStringLiteral("123,456"));
        QCOMPARE(g1->value(2, 2), QStringLiteral("0"));
        QCOMPARE(g1->text(1, 3), QStringLiteral("一月分"));
        // The description list starts with a blank entry, followed by the T_TEKIYO entries in code
        // order.
        QCOMPARE(g1->comboItems(1, 3), QStringList({"", "一月分", "預け入れ"}));
        QCOMPARE(g1->text(2, 3), QString());
        const DayRow& salary = screen_->day().income[0];
        // The DayRow keeps codes that the grid does not display, for example account code 180 and
        // KMCODE 511 for the salary row.
        QCOMPARE(QStringList({salary.kocode, salary.kmcode, salary.tecode, salary.aicode, salary.taikbn}),
                 QStringList({"180", "511", "001", "004", "1"}));
        QVERIFY(g1->maxCols() == 3 && screen_->spdSS3->maxCols() == 7);  // the grids hold no code
        QVERIFY(g1->isLocked(1, 1) && !g1->isLocked(1, 2));

        // Grid 2: the purchase and expense accounts.
        QCOMPARE(g2->maxRows(), 30);
        const int food = entrytest::rowOf(g2, 1, QStringLiteral("食費"));
        QVERIFY(food > 0);
        QCOMPARE(g2->value(food, 2), QStringLiteral("3000"));
        // Grid rows count from 1 and the expense vector from 0, hence food - 1.
        QCOMPARE(screen_->day().expense[size_t(food - 1)].taikbn, QStringLiteral("0"));

        // Grid 3: the day's three free lines in line order.
        QCOMPARE(g3->maxRows(), 3);
        QCOMPARE(g3->text(1, 0), QStringLiteral("D"));
        QCOMPARE(g3->foreground(1, 0), QColor(255, 0, 0));
        // Column 1 shows the stored ptcode with its pattern name; columns 2 and 3 show a code and
        // name, while day() keeps the account codes 012 and 004.
        QCOMPARE(g3->text(1, 1), QStringLiteral("121101 預金預け入れ"));
        QCOMPARE(g3->text(1, 2), QStringLiteral("121 普通預金"));
        QCOMPARE(g3->text(1, 3), QStringLiteral("101 現金"));
        QCOMPARE(g3->text(1, 4), QStringLiteral("02 ゆうちょ"));
        QCOMPARE(g3->comboItems(1, 4), QStringList({"01 みずほ", "02 ゆうちょ"}));
        QCOMPARE(g3->text(1, 5), QString());
        QCOMPARE(g3->value(1, 6), QStringLiteral("10000"));
        QCOMPARE(g3->text(1, 7), QStringLiteral("預け入れ"));
        QCOMPARE(screen_->day().freeLines[0].debitKocode, QStringLiteral("012"));
        QCOMPARE(screen_->day().freeLines[0].creditKocode, QStringLiteral("004"));
        // The second free line stored no sub-account, so the cell is empty even though 012's two
        // sub-accounts are still offered.
        QCOMPARE(g3->text(2, 4), QString());  // none stored: none shows, the list still offers them
        QCOMPARE(g3->comboItems(2, 4), QStringList({"01 みずほ", "02 ゆうちょ"}));
        QCOMPARE(g3->text(2, 1), QString());
        QCOMPARE(g3->text(3, 2), QStringLiteral("714 食費"));
        QCOMPARE(g3->text(3, 7), QStringLiteral("スーパー"));

        // Totals: grid amounts as cash, then the free lines.
        QCOMPARE(yenOf(screen_->txtSyunyuGokei), Currency::fromYen(123456));
        QCOMPARE(yenOf(screen_->txtSiireGokei), Currency::fromYen(3000));
        QCOMPARE(yenOf(screen_->txtNyukinGokei), Currency::fromYen(123456));
        // Cash out is 3000 from the grid plus the free lines crediting 004, 10000 + 2000; the 800
        // line credits 012, so it is left out.
        QCOMPARE(yenOf(screen_->txtSyukkinGokei), Currency::fromYen(3000 + 10000 + 2000));
        // Profit is 123456 - 3000 - 800 = 119656: the 800 expense line counts, while the two moves
        // into account 012 do not.
        QCOMPARE(yenOf(screen_->txtHonjituRieki), Currency::fromYen(123456 - 3000 - 800));
        // The balance is 50000 + 123456 - 15000 = 158456.
        QCOMPARE(yenOf(screen_->txtHonjituZandaka), Currency::fromYen(50000 + 123456 - 15000));
        // Loading a day counts as no edit, so closing at this point would ask nothing.
        QVERIFY(!screen_->hasUnsavedEdits());

        const QString shot = QStringLiteral("/tmp/entry_screen.png");
        QVERIFY(screen_->grab().save(shot));
    }

    void aDayWithoutFreeLinesShowsTwoBlankRows() {
        // Day 3 has no free lines, so grid 3 gets two blank rows: the first has amount 0 and the
        // second has no amount at all.
        FixedClock clock(QDate(2000, 1, 3));
        screen_ = openEntry(opener_, QStringLiteral("InOutMenu"));
        QVERIFY(screen_);
        platform::SpreadGrid* g3 = screen_->spdSS3;
        QCOMPARE(g3->maxRows(), 2);
        QCOMPARE(g3->value(1, 6), QStringLiteral("0"));
        QCOMPARE(g3->value(2, 6), QString());
        for (int r = 1; r <= 2; ++r) {
            QCOMPARE(g3->text(r, 0), QStringLiteral("D"));
            QCOMPARE(g3->foreground(r, 0), QColor(255, 0, 0));
            for (int c : {1, 2, 3, 7}) {
                QVERIFY(g3->isComboCell(r, c));
                QCOMPARE(g3->comboItems(r, c).value(0), QString());
                QCOMPARE(g3->text(r, c), QString());
            }
            QVERIFY(g3->isComboCell(r, 4));
            QVERIFY(g3->comboItems(r, 4).isEmpty());
        }
        QVERIFY(g3->comboItems(1, 2).contains(QStringLiteral("101 現金")));
        // The account list has one entry per usable account in T_KANJO, plus the leading blank,
        // hence the + 1.
        QCOMPARE(
            g3->comboItems(1, 2).size(),
            book_->text("SELECT count(*) FROM T_KANJO WHERE SYORIKBN = '0' AND SIYOU = 'Y' AND KMCODE <> ''"
                        " AND KANNAME <> ''")
                    .toInt() +
                1);
        QVERIFY(g3->isColumnHidden(8) && g3->isColumnHidden(9));
        QVERIFY(screen_->lblKanjokamoku->isVisible());
        QCOMPARE(screen_->lblKanjokamoku->text(), QStringLiteral("勘　定　科　目"));
    }

    void enterAndEscapeMoveBetweenTheGrids() {
        FixedClock clock(QDate(2000, 1, 3));
        screen_ = openEntry(opener_, QStringLiteral("MainMenu"));
        QVERIFY(screen_);
        platform::SpreadGrid* g1 = screen_->spdSS1;
        platform::SpreadGrid* g2 = screen_->spdSS2;
        platform::SpreadGrid* g3 = screen_->spdSS3;

        // Starting at the last row and last column of grid 1, Return jumps to grid 2's row 1,
        // amount column; the same move from grid 2 lands on grid 3's row 1, column 1.
        entrytest::startAt(g1, g1->maxRows(), 3);
        QTest::keyClick(entrytest::focus(), Qt::Key_Return);
        QVERIFY(g2->view()->hasFocus());
        QCOMPARE(g2->activeRow(), 1);
        QCOMPARE(g2->activeCol(), 2);

        entrytest::startAt(g2, g2->maxRows(), 3);
        QTest::keyClick(entrytest::focus(), Qt::Key_Return);
        QVERIFY(g3->view()->hasFocus());
        QCOMPARE(g3->activeRow(), 1);
        QCOMPARE(g3->activeCol(), 1);

        // Enter elsewhere moves on within the grid; Escape one cell back.
        entrytest::startAt(g1, 2, 2);
        QTest::keyClick(entrytest::focus(), Qt::Key_Return);
        QCOMPARE(g1->activeCol(), 3);
        QTest::keyClick(entrytest::focus(), Qt::Key_Escape);
        QTest::keyClick(entrytest::focus(), Qt::Key_Escape);
        QCOMPARE(g1->activeRow(), 1);
        QCOMPARE(g1->activeCol(), 3);

        // The description columns open the input method, the others not.
        QVERIFY(g1->columnInputMethod(3) && !g1->columnInputMethod(2));
        QVERIFY(g3->columnInputMethod(7) && !g3->columnInputMethod(6) && !g3->columnInputMethod(2));
        // The widget that has the focus tells the input method so: the date
        // box and an amount cell (its editor too) take digits as typed.
        entrytest::startAt(g1, 1, 3);
        QVERIFY(imtest::acceptsInputMethod());
        entrytest::startAt(g1, 1, 2);
        QVERIFY(!imtest::acceptsInputMethod());
        QTest::keyClick(entrytest::focus(), Qt::Key_1);
        QVERIFY(g1->isEditing());
        QVERIFY(!imtest::acceptsInputMethod());
        QTest::keyClick(entrytest::focus(), Qt::Key_Escape);
        screen_->txtSyoriNen->setFocus();
        QVERIFY(!imtest::acceptsInputMethod());
    }

    void aSeventeenthIncomeAccountFailsTheLoad() {
        // Ten more income accounts (codes 600 to 609) on top of the seven in grid 1 make
        // seventeen, and that many makes the load fail.
        for (int i = 0; i < 10; ++i) {
            QVERIFY(
                book_->cn().exec("INSERT INTO T_KANJO (KOCODE, KMCODE, KANNAME, SYORIKBN, TAIKBN, SIYOU, "
                                 "DAIBUN, JUN, KISYUMKBN,"
                                 " AICODE) VALUES (?, ?, ?, '0', '1', 'Y', '1', 1, '0', '004')",
                                 {QStringLiteral("6%1").arg(i, 2, 10, QLatin1Char('0')),
                                  QStringLiteral("53%1").arg(i), QStringLiteral("収入%1").arg(i)}));
        }
        FixedClock clock(QDate(2000, 1, 10));
        ScriptedMsgBox box;
        screen_ = openEntry(opener_, QStringLiteral("MainMenu"));
        QTRY_VERIFY(!screen_);
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text, kLoadFailure);
        QCOMPARE(box.last().icon, MsgIcon::Warning);
        QCOMPARE(box.last().title, QStringLiteral("Ralvek"));
        QVERIFY(opener_->isVisible());
        // The count is 0 because the vouchers created during the failed load were rolled back with
        // it.
        QCOMPARE(voucherCount(), 0);  // the vouchers of the failed load were rolled back
        QVERIFY(!gcnKaikei->inTransaction());
    }

    void theRateBoxShowsForACompanyWithARate() {
        // With KANCNG set to '1', the rate box shows voucher 00003's rate of 1.25.
        QVERIFY(book_->cn().exec("UPDATE WK_COMPANY SET KANCNG = '1'"));
        makeVouchersUpTo(QDate(2000, 1, 3));
        QVERIFY(book_->cn().exec("UPDATE T_SIWAKE SET RATE = 1.25 WHERE CID = '01' AND DENCODE = '00003'"));
        FixedClock clock(QDate(2000, 1, 3));
        screen_ = openEntry(opener_, QStringLiteral("MainMenu"));
        QVERIFY(screen_);
        QVERIFY(screen_->txtRate->isVisible());
        QCOMPARE(screen_->txtRate->valueOrZero(), Currency::parse(QStringLiteral("1.25")).value());
    }

    // A click names where the user types. A description typed through the
    // input method (its Enter ends the word), perhaps followed by Return,
    // then a click on an expense amount and digits typed at once or a moment
    // later: the digits land in the cell clicked, the description stays in
    // its own cell.
    void typingAfterAClickOnTheOtherGridLandsThere_data() {
        // The two flags combine into four cases: Return or not after the word, and digits typed at
        // once or after 200 ms.
        QTest::addColumn<bool>("returnAfterWord");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("word ended, typed at once") << false << 0;
        QTest::newRow("word ended, typed after 0.2 s") << false << 200;
        QTest::newRow("word and Return, typed at once") << true << 0;
        QTest::newRow("word and Return, typed after 0.2 s") << true << 200;
    }
    void typingAfterAClickOnTheOtherGridLandsThere() {
        QFETCH(bool, returnAfterWord);
        QFETCH(int, delayMs);
        FixedClock clock(QDate(2000, 1, 3));
        screen_ = openEntry(opener_, QStringLiteral("MainMenu"));
        QVERIFY(screen_);
        platform::SpreadGrid* g1 = screen_->spdSS1;
        platform::SpreadGrid* g2 = screen_->spdSS2;
        entrytest::startAt(g1, 1, 3);
        // The preedit strings go in first and the committed word 現金 comes last, as an input method
        // sends them.
        imtest::compose({QStringLiteral("ｇ"), QStringLiteral("げ"), QStringLiteral("げｎ"),
                         QStringLiteral("げんｋ"), QStringLiteral("げんき")},
                        QStringLiteral("現金"));
        if (returnAfterWord) QTest::keyClick(entrytest::focus(), Qt::Key_Return);
        QTableView* v = g2->view();
        // The model index is zero-based, so index(2, 1) is grid row 3, column 2, which is the cell
        // read back by value(3, 2).
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(2, 1)).center());
        if (delayMs > 0) QTest::qWait(delayMs);
        // Keys go to whatever widget has the focus, so focus left on grid 1 would put the digits
        // there; Tab then ends the edit.
        for (char c : QByteArray("41111")) QTest::keyClick(entrytest::focus(), c);
        QTest::keyClick(entrytest::focus(), Qt::Key_Tab);
        QCOMPARE(g2->value(3, 2), QStringLiteral("41111"));
        QCOMPARE(g1->text(1, 3), QStringLiteral("現金"));
        // No income amount received any of the typed digits.
        for (int r = 1; r <= g1->maxRows(); ++r) QCOMPARE(g1->value(r, 2), QStringLiteral("0"));
        QCOMPARE(yenOf(screen_->txtSiireGokei), Currency::fromYen(41111));
    }

    // Closing asks only when a cell differs from the day as loaded; No keeps
    // the screen; the window's close box asks the same question.
    void closingAsksAboutUnsavedEdits() {
        FixedClock clock(QDate(2000, 1, 3));
        screen_ = openEntry(opener_, QStringLiteral("MainMenu"));
        QVERIFY(screen_);
        ScriptedMsgBox box;
        // Typing 500 into the salary amount gives an income total of 500 and a balance of 50000 +
        // 500.
        entrytest::typeInto(screen_->spdSS1, 1, 2, QStringLiteral("500"));
        QCOMPARE(yenOf(screen_->txtSyunyuGokei), Currency::fromYen(500));
        QCOMPARE(yenOf(screen_->txtHonjituZandaka), Currency::fromYen(50500));

        // Answering No keeps the screen open with the typed 500.
        box.answer(platform::vbNo);
        screen_->cmdBack->click();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text, kCloseQuestion);
        QCOMPARE(box.last().icon, MsgIcon::Question);
        QCOMPARE(box.last().buttons, platform::MsgButtons::YesNo);
        // Letting events run means a close that went ahead anyway would show up before the
        // visibility check.
        QApplication::processEvents();
        QVERIFY(screen_ && screen_->isVisible());
        QCOMPARE(screen_->spdSS1->value(1, 2), QStringLiteral("500"));

        box.answer(platform::vbNo);
        // The window's own close goes through the same question, so the count becomes 2.
        screen_->close();
        QApplication::processEvents();
        QCOMPARE(box.count(), 2);
        QVERIFY(screen_ && screen_->isVisible());

        // Typing back the loaded value leaves nothing unsaved.
        entrytest::typeInto(screen_->spdSS1, 1, 2, QStringLiteral("0"));
        screen_->cmdBack->click();
        QTRY_VERIFY(!screen_);
        QCOMPARE(box.count(), 2);
        QVERIFY(opener_->isVisible());
    }
};

QTEST_MAIN(TestEntryScreen)
#include "tst_entryscreen.moc"
