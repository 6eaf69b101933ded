// The program as a user runs it: the start-up that main() runs on fresh data
// and config folders, a company made current in the main menu, days
// registered through the daily entry's own controls, both monthly statements
// opened from the input/output menu, previewed and saved as PDF from the
// preview, read back, and the program ended with its automatic backup.
//
// The PDFs must show a balance sheet that balances and the same profit of the
// period on both statements, equal to the profit of the registered days added
// up by hand.
//
// A month exported as the journal CSV pair comes back with a cash line added
// to its file that no grid of the daily entry shows; its day registered
// unchanged and after one change leaves the general ledger's cash equal to
// the daily balances of every day.

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "app/InOutMenu.h"
#include "app/MainMenu.h"
#include "app/SyokiSetMenu.h"
#include "app/startup.h"
#include "gui/common/outcomeboxes.h"
#include "gui/entry/InpKantanSiwake.h"
#include "gui/setup/InpKaisyaJoho.h"
#include "gui/statements/StatementScreen.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/books/ledgerbooks.h"
#include "ledger/core/monthstatus.h"
#include "ledger/exchange/journalcsv.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/currency.h"
#include "platform/imdate.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "platform/spreadgrid.h"
#include "support/filedialogs.h"
#include "support/testenv.h"

namespace {

// One line a user types on the daily entry. Income and expense lines go into
// the row of their account in the income or expense grid (cash received or
// paid); free lines name both accounts as the free grid's lists show them.
struct EntryLine {
    enum Kind { Income, Expense, Free } kind;
    QString account;  // grid row name, or the debit account "101 現金"
    QString credit;   // free lines: the credit account
    qint64 yen;
};

struct EntryDay {
    QString date;
    std::vector<EntryLine> lines;
};

struct Opening {
    QString kocode;
    qint64 yen;
};

QWidget* focus() {
    return QApplication::focusWidget();
}

template <typename T>
T* visibleScreen() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* s = qobject_cast<T*>(w); s && s->isVisible()) return s;
    }
    return nullptr;
}

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void activate(QWidget* w) {
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w);
}

void typeIntoCell(platform::SpreadGrid* grid, int row, int col, const QString& text) {
    grid->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    grid->setActiveCell(row, col);
    for (QChar c : text) QTest::keyClick(focus(), c.toLatin1());
    QTest::keyClick(focus(), Qt::Key_Tab);
}

// Chooses an item of a combo cell from the list its editor opens.
bool chooseInCell(platform::SpreadGrid* grid, int row, int col, const QString& item) {
    grid->setFocus(Qt::OtherFocusReason);
    grid->setActiveCell(row, col);
    grid->view()->edit(grid->view()->model()->index(row - 1, col - 1));
    QApplication::processEvents();
    QComboBox* combo = nullptr;
    for (QComboBox* c : grid->view()->viewport()->findChildren<QComboBox*>()) {
        if (c->isVisible()) combo = c;
    }
    if (!combo) return false;
    const int index = combo->findText(item);
    combo->hidePopup();
    if (index >= 0) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    QApplication::processEvents();
    activate(grid->window());
    return index >= 0 && grid->text(row, col) == item;
}

// Types a date as its digits into a date box and leaves it with Tab.
void typeDate(platform::ImDate* box, const QString& date) {
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, QString(date).remove(QLatin1Char('/')));
    QTest::keyClick(box, Qt::Key_Tab);
}

int rowNamed(const platform::SpreadGrid* grid, const QString& name) {
    for (int r = 1; r <= grid->maxRows(); ++r) {
        if (grid->text(r, 1) == name) return r;
    }
    return 0;
}

// The text of a PDF as pdftotext reads it, NFKC-normalised.
QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// The last amount on the one line that holds the name; nullopt when the name
// is on no line or on several.
std::optional<qint64> balanceOn(const QString& text, const QString& name) {
    std::optional<qint64> found;
    int lines = 0;
    static const QRegularExpression amount(QStringLiteral("(-?[0-9][0-9,]*)\\s*$"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.contains(name)) continue;
        ++lines;
        const auto m = amount.match(line);
        if (m.hasMatch()) found = m.captured(1).remove(QLatin1Char(',')).toLongLong();
    }
    return lines == 1 ? found : std::nullopt;
}

}  // namespace

Q_DECLARE_METATYPE(std::vector<EntryDay>)
Q_DECLARE_METATYPE(std::vector<Opening>)

class TestEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root_;
    QPointer<MainMenu> menu_;

    QString dataFolder() const { return root_->filePath(QStringLiteral("data/Kestrov/Kaikei")); }

    // A preset company's period is set on the company screen before
    // anything else: opened by the choice of the company, or by the user from
    // the settings menu. The period it offers (this year) is registered.
    void setUpPeriod(platform::ScriptedMsgBox& box) {
        InpKaisyaJoho* company = visibleScreen<InpKaisyaJoho>();
        if (!company) {
            menu_->cmdSyokiSet->click();
            settle();
            SyokiSetMenu* settings = visibleScreen<SyokiSetMenu>();
            QVERIFY(settings);
            settings->cmdKaisyaJoho->click();
            settle();
            company = visibleScreen<InpKaisyaJoho>();
        }
        QVERIFY(company);
        activate(company);
        QCOMPARE(company->txtKisyubi->text(), QStringLiteral("2010/01/01"));
        // Registering needs a change: the user types the offered start again.
        // The screen tells that the closing date follows the start date.
        typeDate(company->txtKisyubi, QStringLiteral("2010/01/01"));
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text, QStringLiteral("期末日と連動しています"));
        QVERIFY(company->cmdTouroku->isEnabled());
        company->cmdTouroku->click();
        settle();
        QVERIFY2(box.count() == 1, qPrintable(box.last().text));
        box.clear();
        company->cmdBack->click();
        settle();
        if (SyokiSetMenu* settings = visibleScreen<SyokiSetMenu>()) {
            settings->cmdBack->click();
            settle();
        }
        QVERIFY(menu_->isVisible());
        activate(menu_);
    }

    // The daily entry from the main menu: each day typed, then registered.
    void registerDays(const std::vector<EntryDay>& days, platform::ScriptedMsgBox& box) {
        menu_->cmdKantanInp->click();
        settle();
        InpKantanSiwake* entry = visibleScreen<InpKantanSiwake>();
        QVERIFY2(entry, qPrintable(box.count() ? box.last().text : QString()));
        activate(entry);
        for (const EntryDay& day : days) {
            typeDate(entry->txtSyoriNen, day.date);
            settle();
            QCOMPARE(entry->txtSyoriNen->text(), day.date);
            int freeRow = 0;
            for (const EntryLine& l : day.lines) {
                const QString amount = QString::number(l.yen);
                if (l.kind == EntryLine::Free) {
                    ++freeRow;
                    QVERIFY2(chooseInCell(entry->spdSS3, freeRow, 2, l.account), qPrintable(l.account));
                    QVERIFY2(chooseInCell(entry->spdSS3, freeRow, 3, l.credit), qPrintable(l.credit));
                    typeIntoCell(entry->spdSS3, freeRow, 6, amount);
                    continue;
                }
                platform::SpreadGrid* grid = l.kind == EntryLine::Income ? entry->spdSS1 : entry->spdSS2;
                const int row = rowNamed(grid, l.account);
                QVERIFY2(row > 0, qPrintable(l.account));
                typeIntoCell(grid, row, 2, amount);
            }
            const int before = box.count();
            entry->cmdTouroku->click();
            settle();
            QCOMPARE(box.count(), before + 1);
            QCOMPARE(box.last().text, QStringLiteral("データが正しく登録されました。"));
        }
        entry->cmdBack->click();
        settle();
        QVERIFY(!visibleScreen<InpKantanSiwake>());
        QVERIFY(menu_->isVisible());
    }

    // The program started on fresh folders with company made current and its
    // period set.
    void startWith(const QString& company, platform::ScriptedMsgBox& box) {
        PrepareProgram();
        menu_ = new MainMenu;
        QCOMPARE(menu_->startUp(), int(MainMenu::StartOk));
        menu_->show();
        activate(menu_);
        const int index = menu_->cmbKaikeiData->findText(company);
        QVERIFY(index >= 0);
        menu_->cmbKaikeiData->setCurrentIndex(index);
        settle();
        QCOMPARE(menu_->cmbKaikeiData->currentText(), company);
        setUpPeriod(box);
    }

    // Days whose closing balance differs from the general ledger's cash at
    // the end of the day (the ledger of the cash account over the month).
    QStringList cashDisagrees(const QString& month) {
        const LedgerRange range{month, month, month, QStringLiteral("101"), QStringLiteral("101")};
        const Result<Done> built = PrintSokanjo(CurrentLedgerContext(), range);
        ShowOutcome(built.outcomes);
        if (!built) return {QStringLiteral("no ledger")};
        const auto ledger = gcnKaikei->query(
            QStringLiteral("SELECT SIDAY, ZAN FROM T_SKANMT_OUT WHERE KANKOCODE = '004' ORDER BY rowid"));
        const auto days = gcnKaikei->query(
            QStringLiteral("SELECT DENDAY, DAYZAN FROM T_SIWAKE WHERE CID = ? AND DENDAY LIKE ? ORDER BY DENDAY"),
            {TheSession().cid(), month + QStringLiteral("/%")});
        if (!ledger || !days) return {QStringLiteral("unreadable")};
        QStringList out;
        Currency cash;
        size_t next = 0;
        for (const platform::Row& day : *days) {
            // The ledger dates its rows "yy.mm.dd" (the brought-forward row "00.01.01").
            const QString shortDay = day.text(0).mid(2).replace(u'/', u'.');
            while (next < ledger->size() && (*ledger)[next].text(0) <= shortDay) cash = (*ledger)[next++].currency(1);
            if (day.currency(1) != cash)
                out << day.text(0) + QLatin1Char(' ') + day.currency(1).toText() + QStringLiteral(" / ") + cash.toText();
        }
        return out;
    }

    // One statement from the input/output menu: the first month chosen,
    // 表示(R), and the preview saved as PDF through its own button.
    QString statementPdf(QPushButton* InOutMenu::*button, const QString& file) {
        InOutMenu* inout = visibleScreen<InOutMenu>();
        if (!inout) return QStringLiteral("no input/output menu");
        (inout->*button)->click();
        settle();
        StatementScreen* screen = visibleScreen<StatementScreen>();
        if (!screen) return QStringLiteral("no statement screen");
        screen->cmbTaisyoNenTuki->setCurrentIndex(0);
        const int previews = platform::report::Preview::openPreviews().size();
        screen->cmdHyouji->click();
        settle();
        if (platform::report::Preview::openPreviews().size() != previews + 1) return QStringLiteral("no preview");
        platform::report::Preview* preview = platform::report::Preview::openPreviews().last();
        // The dialog suggests the statement's title as the file name.
        const QString path = root_->filePath(file);
        testenv::answerFileDialog(root_->path());
        preview->findChild<QAction*>(QStringLiteral("actionSaveAsPdf"))->trigger();
        // The file is written on a thread of its own: closed once it is (a
        // close before then gives it up).
        QDeadlineTimer written(60000);
        while (platform::report::Preview::pdfWritesRunning() > 0 && !written.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        preview->close();
        screen->cmdBack->click();
        settle();
        return QFileInfo(path).isFile() ? path : QStringLiteral("no PDF written");
    }

private slots:
    void initTestCase() { testenv::isolate(); }

    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        qputenv("XDG_DATA_HOME", root_->filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", root_->filePath(QStringLiteral("config")).toUtf8());
        SwitchSession({.cid = QString()});
        SwitchSession({.nendo = QString()});
        gstrDataPath.clear();
    }

    void cleanup() {
        if (menu_) {
            menu_->close();
            settle();
            delete menu_.data();
        }
        settle();
        root_.reset();
    }

    void userRun_data() {
        QTest::addColumn<QString>("company");
        QTest::addColumn<std::vector<Opening>>("opening");
        QTest::addColumn<std::vector<EntryDay>>("days");
        QTest::addColumn<qint64>("profit");
        QTest::addColumn<qint64>("assets");

        using L = EntryLine;
        QTest::newRow("household book")
            << QStringLiteral("家計簿") << std::vector<Opening>{}
            << std::vector<EntryDay>{{QStringLiteral("2010/01/05"),
                                 {{L::Income, QStringLiteral("給料"), {}, 200000},
                                  {L::Expense, QStringLiteral("食費"), {}, 3000}}},
                                {QStringLiteral("2010/01/20"), {{L::Expense, QStringLiteral("外食費"), {}, 4500}}}}
            << qint64(200000 - 3000 - 4500) << qint64(200000 - 3000 - 4500);
        // Opening capital of 300,000 in cash; a loan, sales, a purchase
        // returned before any purchase and a tax refund in January.
        QTest::newRow("restaurant with capital, a loan, a return and a refund")
            << QStringLiteral("飲食業") << std::vector<Opening>{{"004", 300000}, {"154", 300000}}
            << std::vector<EntryDay>{
                   {QStringLiteral("2010/01/05"),
                    {{L::Income, QStringLiteral("売上高"), {}, 10000},
                     {L::Free, QStringLiteral("101 現金"), QStringLiteral("313 短期借入金"), 50000}}},
                   {QStringLiteral("2010/01/12"),
                    {{L::Free, QStringLiteral("101 現金"), QStringLiteral("550 食材仕入高"), 1000},
                     {L::Free, QStringLiteral("101 現金"), QStringLiteral("871 法人税等"), 5000}}}}
            << qint64(10000 + 1000 + 5000) << qint64(300000 + 10000 + 50000 + 1000 + 5000);
    }

    void userRun() {
        QFETCH(QString, company);
        QFETCH(std::vector<Opening>, opening);
        QFETCH(std::vector<EntryDay>, days);
        QFETCH(qint64, profit);
        QFETCH(qint64, assets);

        const platform::FixedClock today(QDate(2010, 5, 20));
        // What main() does.
        PrepareProgram();
        menu_ = new MainMenu;
        QCOMPARE(menu_->startUp(), int(MainMenu::StartOk));
        menu_->show();
        activate(menu_);
        platform::ScriptedMsgBox box;

        const int index = menu_->cmbKaikeiData->findText(company);
        QVERIFY(index >= 0);
        menu_->cmbKaikeiData->setCurrentIndex(index);
        settle();
        QCOMPARE(menu_->cmbKaikeiData->currentText(), company);
        setUpPeriod(box);
        if (QTest::currentTestFailed()) return;
        // No screen sets opening balances yet: they are written as that screen
        // will store them, the opening month marked for the summation.
        for (const Opening& o : opening) {
            const QVariant amount = QVariant::fromValue(Currency::fromYen(o.yen));
            QVERIFY(gcnKaikei->exec(QStringLiteral("UPDATE T_KANJO SET KISYUZAN = ? WHERE KOCODE = ?"),
                                    {amount, o.kocode}));
            QVERIFY(gcnKaikei->exec(
                QStringLiteral("UPDATE T_KISYUZAN SET KISYUZAN = ? WHERE CID = ? AND KOCODE = ?"),
                {amount, TheSession().cid(), o.kocode}));
        }
        if (!opening.empty()) {
            QVERIFY(UpdateTukiSimebi(CurrentLedgerContext(), QStringLiteral("Kanjo"), QStringLiteral("0"),
                                     QStringLiteral("2010/00"), QStringLiteral("2010/00")));
        }

        registerDays(days, box);
        if (QTest::currentTestFailed()) return;

        menu_->cmdInOutsyori->click();
        settle();
        const QString pl = statementPdf(&InOutMenu::cmdSonekiKeisan, QStringLiteral("損益計算書.pdf"));
        const QString bs = statementPdf(&InOutMenu::cmdTaisyakuTaisyo, QStringLiteral("貸借対照表.pdf"));
        QVERIFY2(pl.endsWith(QLatin1String(".pdf")), qPrintable(pl));
        QVERIFY2(bs.endsWith(QLatin1String(".pdf")), qPrintable(bs));
        QCOMPARE(box.count(), int(days.size()));

        const auto name = [](const char* ko) {
            return gcnKaikei->scalar(QStringLiteral("SELECT KANNAME FROM T_KANJO WHERE KOCODE = ?"),
                                     {QString::fromLatin1(ko)})
                ->toString();
        };
        const QString plText = pdfText(pl);
        const QString bsText = pdfText(bs);
        QVERIFY2(bsText.contains(QStringLiteral("2010年 1月度")), qPrintable(bsText));
        QCOMPARE(balanceOn(plText, QStringLiteral("【") + name("348") + QStringLiteral("】")), profit);
        QCOMPARE(balanceOn(bsText, QStringLiteral("(うち") + name("348") + QStringLiteral(")")), profit);
        QCOMPARE(balanceOn(bsText, QStringLiteral("【") + name("113") + QStringLiteral("】")), assets);
        QCOMPARE(balanceOn(bsText, QStringLiteral("【") + name("176") + QStringLiteral("】")), assets);

        // Back to the main menu and out: the automatic backup is written.
        InOutMenu* inout = visibleScreen<InOutMenu>();
        QVERIFY(inout);
        inout->cmdBack->click();
        settle();
        QVERIFY(menu_->isVisible());
        menu_->cmdEnd->click();
        settle();
        QVERIFY(!gcnKaikei);
        QStringList backup;
        for (QDirIterator it(dataFolder() + QStringLiteral("/Data"), {QStringLiteral("T_0*.txt")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            backup << QFileInfo(it.next()).fileName();
        }
        QVERIFY2(backup.contains(QStringLiteral("T_003.txt")), qPrintable(backup.join(u' ')));
        QCOMPARE(box.count(), int(days.size()));
    }

    void importedCashLineKeepsTheLedgerAndTheDaysEqual() {
        const platform::FixedClock today(QDate(2010, 5, 20));
        platform::ScriptedMsgBox box;
        startWith(QStringLiteral("家計簿"), box);
        if (QTest::currentTestFailed()) return;
        using L = EntryLine;
        registerDays({{QStringLiteral("2010/01/05"),
                       {{L::Income, QStringLiteral("給料"), {}, 200000}, {L::Expense, QStringLiteral("食費"), {}, 3000}}},
                      {QStringLiteral("2010/01/20"), {{L::Expense, QStringLiteral("外食費"), {}, 4500}}}},
                     box);
        if (QTest::currentTestFailed()) return;

        // January exported; its file gets a line cash / ordinary deposit
        // 20,000 on the 20th (made from that day's line), then comes back.
        const QString label =
            gcnKaikei->scalar(QStringLiteral("SELECT OUTYM FROM T_DAY_INPUT WHERE CID = ? AND INYM = '2010/01'"),
                              {TheSession().cid()})
                ->toString();
        QVERIFY(ExportJournalCsv(CurrentLedgerContext(), root_->path(), label).ok());
        QFile file(root_->filePath(JournalCsvLineFileName(TheSession().cid(), label)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        std::optional<QList<QStringList>> records = ReadCsvRecords(file.readAll(), 31, &error);
        file.close();
        QVERIFY2(records, qPrintable(error));
        QStringList added;
        for (const QStringList& r : *records) {
            if (r[3] == u"2010/01/20") added = r;
        }
        QCOMPARE(added.size(), 31);
        const QString amount = QStringLiteral("20000");
        added[1] = QStringLiteral("099");
        added[5] = QStringLiteral("0");
        added[6] = added[26] = QStringLiteral("004");
        added[17] = added[15] = QStringLiteral("012");
        added[13] = added[14] = added[24] = added[25] = amount;
        added[28] = QString();
        added[29] = QStringLiteral("引き出し");
        records->append(added);
        QString text;
        for (const QStringList& r : *records) {
            QStringList quoted;
            for (QString v : r) quoted << u'"' + v.replace(u'"', QStringLiteral("\"\"")) + u'"';
            text += quoted.join(u',') + QStringLiteral("\r\n");
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(platform::cp932::encode(text).bytes);
        file.close();
        QVERIFY(ImportJournalCsv(CurrentLedgerContext(), root_->path(), label).ok());
        QCOMPARE(cashDisagrees(QStringLiteral("2010/01")), QStringList());

        menu_->cmdKantanInp->click();
        settle();
        InpKantanSiwake* entry = visibleScreen<InpKantanSiwake>();
        QVERIFY(entry);
        activate(entry);
        typeDate(entry->txtSyoriNen, QStringLiteral("2010/01/20"));
        settle();
        QCOMPARE(entry->txtSyoriNen->text(), QStringLiteral("2010/01/20"));
        const QString dayzan = QStringLiteral("SELECT DAYZAN FROM T_SIWAKE WHERE CID = ? AND DENDAY = '2010/01/20'");
        QCOMPARE(Currency::fromVariant(*gcnKaikei->scalar(dayzan, {TheSession().cid()})),
                 Currency::fromYen(200000 - 3000 - 4500 + 20000));
        QCOMPARE(entry->txtHonjituZandaka->valueOrZero(), Currency::fromYen(200000 - 3000 - 4500 + 20000));

        const QString everything = QStringLiteral(
            "SELECT group_concat(x, ',') FROM (SELECT DENCODE || DENDAY || KESSAN || YDAYZAN || DAYZAN || RATE AS x"
            " FROM T_SIWAKE WHERE CID = ?1 UNION ALL SELECT DENCODE || DENMENO || SISYU || KRKOCODE || KSKOCODE ||"
            " KRKIN || KSKIN FROM T_SI_MEISAI WHERE CID = ?1)");
        const QString before = gcnKaikei->scalar(everything, {TheSession().cid()})->toString();
        entry->cmdTouroku->click();
        settle();
        QCOMPARE(box.last().text, QStringLiteral("データが正しく登録されました。"));
        QCOMPARE(gcnKaikei->scalar(everything, {TheSession().cid()})->toString(), before);

        const int row = rowNamed(entry->spdSS2, QStringLiteral("外食費"));
        QVERIFY(row > 0);
        // Leaving the date box, where the registration put the focus, goes
        // to the first income row; the user then clicks the expense.
        activate(entry);
        entry->spdSS2->setFocus(Qt::OtherFocusReason);
        settle();
        typeIntoCell(entry->spdSS2, row, 2, QStringLiteral("5000"));
        QCOMPARE(entry->spdSS2->value(row, 2), QStringLiteral("5000"));
        QCOMPARE(entry->txtHonjituZandaka->valueOrZero(), Currency::fromYen(200000 - 3000 - 5000 + 20000));
        entry->cmdTouroku->click();
        settle();
        QCOMPARE(box.last().text, QStringLiteral("データが正しく登録されました。"));
        QCOMPARE(Currency::fromVariant(*gcnKaikei->scalar(dayzan, {TheSession().cid()})),
                 Currency::fromYen(200000 - 3000 - 5000 + 20000));
        entry->cmdBack->click();
        settle();
        QCOMPARE(cashDisagrees(QStringLiteral("2010/01")), QStringList());
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
