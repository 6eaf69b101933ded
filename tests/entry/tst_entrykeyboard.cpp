// The daily entry worked as a person works it: account numbers typed into the
// free-line account cells at a person's pace, the grids left for the buttons
// and a whole day registered by keyboard alone; lines shown and registered as
// they are stored (sub-accounts, fractions of a yen).

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "entryfixture.h"
#include "ledger/core/dayvouchers.h"
#include "platform/clock.h"
#include "platform/imdate.h"
#include "platform/imnumber.h"
#include "platform/msgbox.h"

using entrytest::Book;
using entrytest::openEntry;
using platform::FixedClock;
using platform::ScriptedMsgBox;

namespace {

const QString kRegistered = QStringLiteral("データが正しく登録されました。");

QWidget* focus() {
    return QApplication::focusWidget();
}

void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(focus(), k, m);
}

// Types ASCII text into whatever has the focus, `gap` seconds between keys.
void typeSlowly(const QString& text, double gap = 0) {
    for (int i = 0; i < text.size(); ++i) {
        if (i && gap > 0) QTest::qWait(int(gap * 1000));
        QTest::keyClick(focus(), text.at(i).toLatin1());
    }
}

bool inside(QWidget* w, QWidget* container) {
    return w && (w == container || container->isAncestorOf(w));
}

}  // namespace

class TestEntryKeyboard : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Book> book_;
    std::unique_ptr<FixedClock> clock_;
    QWidget* opener_ = nullptr;
    QPointer<InpKantanSiwake> screen_;

    void open() {
        screen_ = openEntry(opener_, QStringLiteral("prtSiwakeNikki"), QStringLiteral("00001"),
                            QStringLiteral("00005"));
        QVERIFY(screen_ && screen_->isVisible());
    }

    void addFreeLine(const QString& lineNo, const QString& debit, const QString& debitSub, const QString& credit,
                     const QVariant& amount) {
        QVERIFY(book_->cn().exec(
            "INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE, KRHOKOCODE, KRKIN,"
            " KSKOCODE, KSKIN, TEKIYO) VALUES ('00005', ?, '01', '2000/01/05', '2000/01', '1', ?, ?, ?, ?, ?, '')",
            {lineNo, debit, debitSub, amount, credit, amount}));
    }

    QString stored(const QString& sql) { return book_->text(sql); }

private slots:
    void initTestCase() { testenv::isolate(); }

    void init() {
        book_ = std::make_unique<Book>();
        QVERIFY(book_->open());
        clock_ = std::make_unique<FixedClock>(QDate(2000, 1, 10));
        // Accounts a user switched on in the chart: 164 and 411 join the lists.
        QVERIFY(book_->cn().exec("UPDATE T_KANJO SET SIYOU = 'Y' WHERE KMCODE IN ('164', '411')"));
        QVERIFY(make_new_siwake_data(CurrentLedgerContext(), QStringLiteral("2000/01/01"),
                                     QStringLiteral("2001/03/31")));
        opener_ = new QWidget;
        opener_->show();
    }

    void cleanup() {
        entrytest::closeQuietly(screen_);
        delete opener_;
        opener_ = nullptr;
        clock_.reset();
        book_.reset();
    }

    // An account number typed into a free line's account cell, key by key at
    // a person's pace, and Return: the cell shows and the line takes that
    // account, never one found by a single digit.
    void accountNumbersTypedLandOnTheirAccount_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<double>("gap");
        for (double gap : {0.05, 0.1, 0.25, 0.45}) {
            for (const char* number : {"164", "251", "511", "550", "747", "411", "121"})
                QTest::addRow("%s at %.2fs", number, gap) << QString::fromLatin1(number) << gap;
        }
    }

    void accountNumbersTypedLandOnTheirAccount() {
        QFETCH(QString, number);
        QFETCH(double, gap);
        open();
        platform::SpreadGrid* g3 = screen_->spdSS3;
        const QString kocode = stored(QStringLiteral("SELECT KOCODE FROM T_KANJO WHERE KMCODE = '%1'").arg(number));
        const QString name =
            stored(QStringLiteral("SELECT trim(KANNAME) FROM T_KANJO WHERE KMCODE = '%1'").arg(number));
        for (int col : {2, 3}) {
            entrytest::startAt(g3, 1, col);
            typeSlowly(number, gap);
            key(Qt::Key_Return);
            QCOMPARE(g3->text(1, col), number + QLatin1Char(' ') + name);
            const FreeLine& line = screen_->day().freeLines[0];
            QCOMPARE(col == 2 ? line.debitKocode : line.creditKocode, kocode);
        }
    }

    // Ctrl+Tab leaves each grid for the next control from any cell (an open
    // edit committed), Ctrl+Shift+Tab for the previous one; Tab keeps its own
    // rule inside (past the last free cell a line is added).
    void ctrlTabLeavesTheGrids() {
        open();
        platform::SpreadGrid* g1 = screen_->spdSS1;
        platform::SpreadGrid* g2 = screen_->spdSS2;
        platform::SpreadGrid* g3 = screen_->spdSS3;

        entrytest::startAt(g1, 1, 2);
        typeSlowly(QStringLiteral("700"));
        QVERIFY(g1->isEditing());
        key(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(g1->value(1, 2), QStringLiteral("700"));
        QVERIFY(inside(focus(), g2));
        key(Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(inside(focus(), g3));
        key(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(focus(), screen_->cmdTouroku);
        key(Qt::Key_Tab, Qt::ShiftModifier);  // a button: Shift+Tab goes back
        QVERIFY(inside(focus(), g3));
        key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(inside(focus(), g2));
        key(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(inside(focus(), g1));

        // Tab past the last free cell still adds a line.
        const int rows = g3->maxRows();
        entrytest::startAt(g3, rows, 7);
        key(Qt::Key_Tab);
        QCOMPARE(g3->maxRows(), rows + 1);
        QVERIFY(inside(focus(), g3));
    }

    // A day typed by keyboard alone: the date, an amount in each upper grid,
    // a free line by account numbers, and 登 録 reached by Ctrl+Tab.
    void aKeyboardOnlyDayRegisters() {
        open();
        ScriptedMsgBox box;
        screen_->txtSyoriNen->setFocus();
        screen_->txtSyoriNen->home(false);
        typeSlowly(QStringLiteral("20000104"));
        key(Qt::Key_Tab);
        QCOMPARE(screen_->denpyo()[2], QStringLiteral("2000/01/04"));
        QVERIFY(inside(focus(), screen_->spdSS1));

        typeSlowly(QStringLiteral("200000"));  // the first income account
        key(Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(inside(focus(), screen_->spdSS2));
        typeSlowly(QStringLiteral("3000"));  // the first expense account
        key(Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(inside(focus(), screen_->spdSS3));
        key(Qt::Key_Tab);  // past the pattern
        typeSlowly(QStringLiteral("121"), 0.1);
        key(Qt::Key_Tab);
        typeSlowly(QStringLiteral("101"), 0.1);
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);  // the sub-account cells
        key(Qt::Key_Tab);
        QCOMPARE(screen_->spdSS3->activeCol(), 6);
        typeSlowly(QStringLiteral("10000"));
        key(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(focus(), screen_->cmdTouroku);
        key(Qt::Key_Space);
        QTRY_COMPARE(box.count(), 1);
        QCOMPARE(box.last().text, kRegistered);
        QCOMPARE(stored("SELECT DAYZAN FROM T_SIWAKE WHERE CID = '01' AND DENCODE = '00004'"),
                 QString::number(237000LL * 10000));
        QCOMPARE(stored("SELECT KRKOCODE || '/' || KSKOCODE FROM T_SI_MEISAI WHERE DENCODE = '00004'"
                        " AND SISYU = '1'"),
                 QStringLiteral("012/004"));
    }

    // The access keys work from inside an open cell, which is committed
    // first: Alt+T registers the amount being typed.
    void accessKeysWorkFromInsideAnOpenCell() {
        open();
        ScriptedMsgBox box;
        entrytest::startAt(screen_->spdSS1, 1, 2);
        typeSlowly(QStringLiteral("500"));
        QVERIFY(screen_->spdSS1->isEditing());
        key(Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE(box.count(), 1);
        QCOMPARE(box.last().text, kRegistered);
        QCOMPARE(stored("SELECT DAYZAN FROM T_SIWAKE WHERE CID = '01' AND DENCODE = '00005'"),
                 QString::number(50500LL * 10000));
        QCOMPARE(screen_->cmdDelete->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));
        QCOMPARE(screen_->cmdBack->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
        QCOMPARE(screen_->cmdZenjitu->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Z));
        QCOMPARE(screen_->cmdYokujitu->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Y));
    }

    // The free grid's 「勘 定 科 目」 box stands over the account columns
    // (2 and 3) however far the grid scrolls sideways, and at 800 x 600 and
    // 1024 x 768 alike.
    void theAccountHeaderFollowsTheScrolledColumns() {
        open();
        platform::SpreadGrid* g3 = screen_->spdSS3;
        for (const QSize size : {QSize(800, 600), QSize(1024, 768)}) {
            screen_->resize(size);
            QApplication::processEvents();
            for (int col : {1, 7, 2}) {
                entrytest::startAt(g3, 1, col);
                QApplication::processEvents();
                const QPoint columns = g3->mapTo(screen_, QPoint(g3->columnLeft(2), 0));
                const QPoint box = screen_->lblKanjokamoku->mapTo(screen_, QPoint(0, 0));
                QCOMPARE(box.x(), columns.x());
                QCOMPARE(screen_->lblKanjokamoku->width(), g3->columnWidth(2) + g3->columnWidth(3));
            }
        }
    }

    // A line stored without a sub-account on an account that has them shows
    // none and keeps none when only its amount changes; a stored one shows.
    void aLineShowsItsStoredSubAccountOnly() {
        QVERIFY(book_->cn().exec("UPDATE T_KANJO SET HOJOSET = 'Y', HOSETNO = 'N' WHERE KOCODE = '012'"));
        QVERIFY(book_->cn().exec("INSERT INTO T_HOJOKAMOKU (CID, KANKOCODE, HOKOCODE, HOCODE, HONAME) VALUES"
                                 " ('01', '012', '01', '1211', '本店'), ('01', '012', '02', '1212', '支店')"));
        addFreeLine("001", "012", "", "004", entrytest::yen(1000));
        addFreeLine("002", "012", "02", "004", entrytest::yen(2000));
        open();
        platform::SpreadGrid* g3 = screen_->spdSS3;
        QCOMPARE(g3->text(1, 4), QString());
        QCOMPARE(g3->text(2, 4), QStringLiteral("1212 支店"));
        QCOMPARE(g3->comboItems(1, 4), QStringList({"1211 本店", "1212 支店"}));

        entrytest::typeInto(g3, 1, 6, QStringLiteral("1500"));
        ScriptedMsgBox box;
        screen_->cmdTouroku->click();
        QCOMPARE(box.last().text, kRegistered);
        QCOMPARE(stored("SELECT group_concat((KRKIN / 10000) || ':' || ifnull(KRHOKOCODE, ''), ',') FROM (SELECT * FROM"
                        " T_SI_MEISAI WHERE DENCODE = '00005' AND SISYU = '1' ORDER BY KRKIN)"),
                 QStringLiteral("1500:,2000:02"));
    }

    // An amount stored with fractions of a yen (a conversion at a rate) is
    // shown as stored, and registering the day unchanged moves no cash.
    void aDayRegisteredUnchangedStaysAsStored() {
        addFreeLine("001", "004", "", "153", QString::number(1233999990LL));  // 123,399.999
        // The day's balance as the conversion stored it, rounded, and carried.
        QVERIFY(book_->cn().exec("UPDATE T_SIWAKE SET KESSAN = '1', DAYZAN = ? WHERE DENCODE = '00005'",
                                 {entrytest::yen(173400)}));
        QVERIFY(book_->cn().exec("UPDATE T_SIWAKE SET YDAYZAN = ?, DAYZAN = ? WHERE DENCODE > '00005'",
                                 {entrytest::yen(173400), entrytest::yen(173400)}));
        open();
        QCOMPARE(screen_->spdSS3->text(1, 6), QStringLiteral("123,399.999"));
        QCOMPARE(screen_->txtNyukinGokei->text(), QStringLiteral("123,399.999"));

        // Opened and left again by keyboard, the cell keeps its value.
        entrytest::startAt(screen_->spdSS3, 1, 6);
        key(Qt::Key_F2);
        key(Qt::Key_Tab);
        QCOMPARE(screen_->spdSS3->value(1, 6), QStringLiteral("123399.999"));
        QVERIFY(!screen_->hasUnsavedEdits());

        const QStringList before =
            book_->dump(QStringLiteral("T_SIWAKE")) + book_->dump(QStringLiteral("T_SI_MEISAI"));
        ScriptedMsgBox box;
        screen_->cmdTouroku->click();
        QCOMPARE(box.last().text, kRegistered);
        const QStringList after =
            book_->dump(QStringLiteral("T_SIWAKE")) + book_->dump(QStringLiteral("T_SI_MEISAI"));
        QCOMPARE(after, before);
        QCOMPARE(stored("SELECT ifnull(sum(KIN5), 0) FROM T_DAY_TORAN WHERE CID = '01' AND DATEYM = '2000/01'"),
                 QStringLiteral("0"));
    }
};

QTEST_MAIN(TestEntryKeyboard)
#include "tst_entrykeyboard.moc"
