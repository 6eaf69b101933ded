// Sums beyond what an amount holds, reached by user actions on data the
// program accepted itself, and exceptions out of a screen action: each ends
// in a message with nothing half-stored, never in an abort. Every case runs in
// a child process (this program started again with "--child <case>"), so an
// abort fails the case instead of the whole run; the child prints the
// messages it was shown and what it found stored, the parent checks them.

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

#include "app/application.h"
#include "app/startup.h"
#include "gui/common/outcomeboxes.h"
#include "gui/common/reportprinter.h"
#include "ledger/books/journalbook.h"
#include "ledger/books/ledgerbooks.h"
#include "ledger/books/tukisyusi.h"
#include "ledger/core/context.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/printwork.h"
#include "ledger/statements/kesansyo.h"
#include "ledger/statements/monthlystatements.h"
#include "ledger/yearend/yearclose.h"
#include "platform/form.h"
#include "platform/msgbox.h"
#include "platform/reportengine.h"
#include "reports/reportregistry.h"
#include "statements/statementfixture.h"
#include "support/shownoutcome.h"

using platform::ScriptedMsgBox;

namespace {

constexpr qint64 kTopYen = Currency::kMaxEnteredYen;

// What a child prints: one line per fact, read back by the parent.
void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString flag(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

void sayBoxes(const ScriptedMsgBox& boxes) {
    for (const auto& box : boxes.shown()) say(QStringLiteral("box: ") + QString(box.text).replace(u'\n', u' '));
}

// count lines of kTopYen each, in vouchers of 100 lines from firstVoucher
// on, all on 2010/04/01, debit on debit and credit on credit (account codes
// KOCODE): what a restored set or an import may hold, every line within what
// the boxes accept.
bool addTopLines(platform::Connection& cn, int count, const QString& debit, const QString& credit,
                 int firstVoucher = 1) {
    const QVariant top = fixture::yen(kTopYen);
    return cn.exec(
               QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?)"
                   " INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, INDAY, KESSAN)"
                   " SELECT ?, printf('%05d', ? + i), printf('%05d', ? + i), '2010/04/01', '2010/04/01', '0'"
                   " FROM n"),
               {(count + 99) / 100, fixture::kCid, firstVoucher, firstVoucher}) &&
           cn.exec(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?)"
                       " INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, SIDAY, DATEYM, SISYU, KRKOCODE,"
                       " KRHOKOCODE, KRKIN, KSKOCODE, KSHOKOCODE, KSKIN, TEKIYO)"
                       " SELECT printf('%05d', ? + i / 100), printf('%03d', i % 100 + 1), ?, '2010/04/01',"
                       " '2010/04', '0', ?, '', ?, ?, '', ?, '' FROM n"),
                   {count, firstVoucher, fixture::kCid, debit, top, credit, top}) &&
           UpdateTukiSimebi(CurrentLedgerContext(), QStringLiteral("Kanjo"), QStringLiteral("0"),
                            QStringLiteral("2010/04"), QStringLiteral("2010/04")) &&
           UpdateTukiSimebi(CurrentLedgerContext(), QStringLiteral("Hojo"), QStringLiteral("0"),
                            QStringLiteral("2010/04"), QStringLiteral("2010/04"));
}

// ---- the cases, each run in a child

// The journal book of 1,000 lines of the largest amount: its total cannot be
// held. Preview (from which the book is saved as PDF) and the PDF file end in
// the message; no preview opens and no file is left.
void journalBookTotal() {
    fixture::Company co;
    if (!co.open() || !addTopLines(co.cn(), 1000, QStringLiteral("004"), QStringLiteral("180"))) return;
    ScriptedMsgBox boxes;
    const Result<Done> built = BuildSiwakeNikki(CurrentLedgerContext(),
                                                {QStringLiteral("00001"), QStringLiteral("00010"),
                                                 QStringLiteral("2010/04/01"), QStringLiteral("2010/04/01")});
    ShowOutcome(built.outcomes);
    say(QStringLiteral("built: %1").arg(flag(built.ok())));
    say(QStringLiteral("preview: %1").arg(flag(PrintAccessReport(QStringLiteral("R_SIWAKE_NIKKI"), kReportPreview))));
    say(QStringLiteral("previews open: %1").arg(platform::report::Preview::openPreviews().size()));
    const QString pdf = QDir::temp().filePath(QStringLiteral("ralvek-overflow-%1.pdf").arg(QCoreApplication::applicationPid()));
    say(QStringLiteral("pdf: %1").arg(flag(WriteReportPdf(QStringLiteral("R_SIWAKE_NIKKI"), pdf))));
    say(QStringLiteral("files left: %1").arg(QDir::temp()
                                                  .entryList({QStringLiteral("ralvek-overflow-%1.pdf*")
                                                                  .arg(QCoreApplication::applicationPid())})
                                                  .size()));
    sayBoxes(boxes);
}

// The general ledger after 499 cash payrolls of the largest amount (the pay
// 264 / 363, the net pay 363 / 004): the ledger's sums pass what an amount
// holds in the page totals, found before the preview opens.
void generalLedgerTotal() {
    fixture::Company co;
    if (!co.open() || !addTopLines(co.cn(), 499, QStringLiteral("264"), QStringLiteral("363")) ||
        !addTopLines(co.cn(), 499, QStringLiteral("363"), QStringLiteral("004"), 6))
        return;
    ScriptedMsgBox boxes;
    const LedgerRange range{fixture::kFirstYM, fixture::kFirstYM, QStringLiteral("2011/03"), QStringLiteral("100"),
                            QStringLiteral("999")};
    const LedgerContext ctx = co.ctx();
    const bool built = fixture::shown(PrintSokanjo(ctx, range));
    say(QStringLiteral("built: %1").arg(flag(built)));
    const bool header =
        built && WritePrintHeader(ctx, QStringLiteral("2010年04月"), QStringLiteral("2011年03月"));
    ShowOutcome(ctx.takeTold());  // the header writer's message, where its screen shows it
    if (header) {
        say(QStringLiteral("preview: %1").arg(flag(PrintAccessReport(QStringLiteral("R_KANJYOMOTOTYO"), kReportPreview))));
        say(QStringLiteral("previews open: %1").arg(platform::report::Preview::openPreviews().size()));
    }
    sayBoxes(boxes);
}

// A year whose sales (511) and sundry income (813) each hold 500 lines of
// the largest amount, against wages (712) and purchases (550): each account's
// sum and the year's profit are within what an amount holds, the sales taken
// together are not.
bool addSalesBeyondRange(fixture::Company& co) {
    return co.open() && addTopLines(co.cn(), 500, co.ko(QStringLiteral("712")), co.ko(QStringLiteral("511"))) &&
           addTopLines(co.cn(), 500, co.ko(QStringLiteral("550")), co.ko(QStringLiteral("813")), 6);
}

// The tax-return profit and loss statement adds them into its first line.
void taxReturnSales() {
    fixture::Company co;
    if (!addSalesBeyondRange(co)) return;
    ScriptedMsgBox boxes;
    DeductionBoxes deduction;
    say(QStringLiteral("built: %1")
            .arg(flag(
                fixture::shown(BuildKesanPS(co.ctx(), deduction, DeductionCase::Electronic), deduction))));
    sayBoxes(boxes);
}

// The same year closed: its year-end figures add them up too. The close
// fails at that step, named in the screen's one message, with nothing
// changed (the fiscal period and the journal stay).
void yearClose() {
    fixture::Company co;
    if (!addSalesBeyondRange(co)) return;
    const auto state = [&co] {
        const auto r = co.cn().queryOne(QStringLiteral(
            "SELECT (SELECT KISYU || ' ' || KIMATU FROM T_COMP_MAIN WHERE CID = ?),"
            " (SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ?)"), {fixture::kCid, fixture::kCid});
        return r ? r->text(0) + QStringLiteral(", lines ") + r->text(1) : QStringLiteral("?");
    };
    const QString before = state();
    ScriptedMsgBox boxes;
    const YearCloseResult closed = testenv::ShownValue(CloseFiscalYear(CurrentLedgerContext(), 0.0));
    say(QStringLiteral("closed: %1 %2").arg(flag(closed.ok), YearCloseStepText(closed.failedStep)));
    say(QStringLiteral("unchanged: %1").arg(flag(state() == before)));
    sayBoxes(boxes);
}

// One day of 999 free lines of the largest amount between two bank
// accounts (006 / 007): the day and each line are within range, the
// accounts' monthly sums are not. Every book and statement that sums the
// month, and the year-end, ends with the overflow message and writes
// nothing.
void bankDay() {
    fixture::Company co;
    if (!co.open() || !addTopLines(co.cn(), 999, QStringLiteral("006"), QStringLiteral("007"))) return;
    const auto state = [&co] {
        const auto r = co.cn().queryOne(QStringLiteral(
            "SELECT (SELECT KISYU || ' ' || KIMATU FROM T_COMP_MAIN WHERE CID = ?1),"
            " (SELECT COUNT(*) FROM T_SI_MEISAI WHERE CID = ?1), (SELECT COUNT(*) FROM T_TUKIKAN WHERE CID = ?1)"),
            {fixture::kCid});
        return r ? r->text(0) + QLatin1Char(' ') + r->text(1) + QLatin1Char(' ') + r->text(2) : QStringLiteral("?");
    };
    const QString before = state();
    const LedgerRange range{fixture::kFirstYM, fixture::kFirstYM, QStringLiteral("2011/03"), QStringLiteral("100"),
                            QStringLiteral("999")};
    const StatementMonth month = fixture::monthOf(QStringLiteral("2010/04"));
    const std::vector<std::pair<QString, std::function<bool()>>> builds{
        {QStringLiteral("general ledger"), [&] { return fixture::shown(PrintSokanjo(co.ctx(), range)); }},
        {QStringLiteral("subsidiary ledger"),
         [&] { return fixture::shown(PrintMotokanjo(co.ctx(), range)); }},
        {QStringLiteral("profit and loss"),
         [&] { return fixture::shown(BuildSonekiKeisan(co.ctx(), month)); }},
        {QStringLiteral("balance sheet"),
         [&] { return fixture::shown(BuildTaisyakuTaisyo(co.ctx(), month)); }},
        {QStringLiteral("tax-return statement"),
         [&] {
             DeductionBoxes deduction;
             return fixture::shown(BuildKesanPS(co.ctx(), deduction, DeductionCase::Electronic), deduction);
         }},
        {QStringLiteral("monthly table"),
         [&] {
             // The build's message shown as its screen shows it.
             const Result<Done> built = BuildTukibetu(
                 CurrentLedgerContext(), {fixture::kFirstYM, fixture::kFirstYM, QStringLiteral("2011/03")});
             ShowOutcome(built.outcomes);
             return built.ok();
         }},
        {QStringLiteral("ledger preview"),
         [&] {
             const Result<std::unique_ptr<GeneralLedgerBook>> read =
                 GeneralLedgerBook::Read(co.ctx(), range, false);
             ShowOutcome(read.outcomes);
             return read && *read != nullptr;
         }},
        {QStringLiteral("year-end"),
         [&] {
             const YearCloseResult closed = testenv::ShownValue(CloseFiscalYear(CurrentLedgerContext(), 0.0));
             if (!closed.ok) say(QStringLiteral("year-end step: ") + closed.failedStep);
             return closed.ok;
         }},
    };
    for (const auto& [name, build] : builds) {
        ScriptedMsgBox boxes;
        const bool built = build();
        QStringList texts;
        for (const auto& box : boxes.shown()) texts << QString(box.text).replace(u'\n', u' ');
        say(QStringLiteral("%1: %2 %3").arg(name, flag(built), texts.join(QStringLiteral(" | "))));
    }
    say(QStringLiteral("unchanged: %1").arg(flag(state() == before)));
}

// A screen whose one button runs the action a case gives it, connected as
// every screen connects its buttons.
class ActionScreen : public platform::Form {
public:
    ActionScreen() {
        button->setText(QStringLiteral("実行"));
        connect(button, &QPushButton::clicked, this, &ActionScreen::button_Click);
    }
    void button_Click() { action(); }
    QPushButton* button = new QPushButton(this);
    std::function<void()> action;
};

// A screen action that throws out of its slot: the action ends in its own
// frame (screen) or, for a slot no screen connected, at the application
// object's last resort (bare); either way the message is shown, what the
// action left open rolled back, and the program goes on to the next action.
void actionGuard(bool screen) {
    fixture::Company co;
    if (!co.open()) return;
    ScriptedMsgBox boxes;
    ActionScreen form;
    QPushButton bare;
    std::function<void()> failure;
    const auto action = [&] {
        if (!gcnKaikei->begin()) return;
        (void)gcnKaikei->exec(QStringLiteral("UPDATE T_COMP_MAIN SET COMPANY = 'changed' WHERE CID = ?"),
                              {fixture::kCid});
        failure();
    };
    form.action = action;
    QObject::connect(&bare, &QPushButton::clicked, action);
    QPushButton* button = screen ? form.button : &bare;
    if (screen) form.show();
    else bare.show();
    const std::map<QString, std::function<void()>> failures{
        {QStringLiteral("overflow"),
         [] { (void)(Currency::fromYen(kTopYen) * std::int64_t(kTopYen)); }},
        {QStringLiteral("other"), [] { throw std::runtime_error("disk on fire"); }},
    };
    for (const auto& [name, f] : failures) {
        failure = f;
        QTest::mouseClick(button, Qt::LeftButton);
        const auto name_ = co.cn().queryOne(QStringLiteral("SELECT COMPANY FROM T_COMP_MAIN WHERE CID = ?"),
                                            {fixture::kCid});
        say(QStringLiteral("%1: depth %2, company %3")
                .arg(name)
                .arg(gcnKaikei->transactionDepth())
                .arg(name_ ? name_->text(0) : QStringLiteral("?")));
    }
    sayBoxes(boxes);
}

const std::map<QString, void (*)()>& childCases() {
    static const std::map<QString, void (*)()> cases{
        {QStringLiteral("journal-book"), &journalBookTotal},
        {QStringLiteral("general-ledger"), &generalLedgerTotal},
        {QStringLiteral("tax-return"), &taxReturnSales},
        {QStringLiteral("year-close"), &yearClose},
        {QStringLiteral("action-guard"), [] { actionGuard(true); }},
        {QStringLiteral("last-resort"), [] { actionGuard(false); }},
        {QStringLiteral("bank-day"), &bankDay},
    };
    return cases;
}

int runChild(const QString& name) {
    testenv::isolate();
    PrepareProgram();
    const auto it = childCases().find(name);
    if (it == childCases().end()) return 3;
    it->second();
    say(QStringLiteral("alive"));
    return 0;
}

}  // namespace

class TestSumOverflow : public QObject {
    Q_OBJECT

    // The lines a child printed; fails when it did not end normally.
    static QStringList runInChild(const QString& name, const QProcessEnvironment& env = {}) {
        QProcess child;
        if (!env.isEmpty()) child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), name});
        if (!child.waitForFinished(120000)) return {QStringLiteral("timed out")};
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return QStringList{QStringLiteral("ended abnormally")} + lines;
        return lines;
    }

private slots:
    void reachedSumsEndInAMessage_data() {
        QTest::addColumn<QString>("child");
        QTest::addColumn<QStringList>("expected");
        const QString overflow = QStringLiteral("box: ") + CurrencyOverflow::message();
        QTest::newRow("journal book saved as PDF")
            << "journal-book"
            << QStringList{"built: true", "preview: false", "previews open: 0", "pdf: false", "files left: 0",
                           overflow, overflow, "alive"};
        QTest::newRow("general ledger")
            << "general-ledger" << QStringList{"built: true", "preview: false", "previews open: 0", overflow, "alive"};
        QTest::newRow("tax-return statement") << "tax-return" << QStringList{"built: false", overflow, "alive"};
        QTest::newRow("year close")
            << "year-close"
            << QStringList{"closed: false 金額の合計が扱える範囲を超えました", "unchanged: true", "alive"};
    }
    void reachedSumsEndInAMessage() {
        QFETCH(QString, child);
        QFETCH(QStringList, expected);
        QCOMPARE(runInChild(child), expected);
    }

    void bankDayEndsEverySumInTheMessage() {
        const QString overflow = QStringLiteral(" ") + CurrencyOverflow::message();
        QStringList expected;
        for (const char* name : {"general ledger", "subsidiary ledger", "profit and loss", "balance sheet",
                                 "tax-return statement", "monthly table", "ledger preview"})
            expected << QString::fromLatin1(name) + QStringLiteral(": false") + overflow;
        expected << QStringLiteral("year-end step: overflow") << QStringLiteral("year-end: false ")
                 << QStringLiteral("unchanged: true") << QStringLiteral("alive");
        QCOMPARE(runInChild(QStringLiteral("bank-day")), expected);
    }

    void aThrowingActionIsRolledBackAndReported_data() {
        QTest::addColumn<QString>("child");
        QTest::newRow("screen action") << "action-guard";
        QTest::newRow("slot of no screen") << "last-resort";
    }
    void aThrowingActionIsRolledBackAndReported() {
        QFETCH(QString, child);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (child == QLatin1String("last-resort")) {
            // There the exception leaves through Qt's own frames on its way to
            // the application object, and they free nothing as it passes (the
            // click's event keeps a few bytes): under the address sanitizer,
            // memory faults still end the child, leaks of that last-resort
            // path do not. A screen's action ends inside its slot.
            const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
        }
        const QStringList lines = runInChild(child, env);
        QCOMPARE(lines.mid(0, 2), QStringList({QStringLiteral("other: depth 0, company ") + fixture::kCompanyName,
                                               QStringLiteral("overflow: depth 0, company ") + fixture::kCompanyName}));
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines[2].startsWith(QStringLiteral("box: 予期しないエラーが発生したため、処理を中止しました。")) &&
                     lines[2].contains(QStringLiteral("disk on fire")),
                 qPrintable(lines[2]));
        QCOMPARE(lines[3], QStringLiteral("box: ") + CurrencyOverflow::message());
        QCOMPARE(lines[4], QStringLiteral("alive"));
    }
};

int main(int argc, char** argv) {
    // The program's own application object, with its guard.
    Application app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--child") return runChild(QString::fromLocal8Bit(argv[2]));
    TestSumOverflow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sumoverflow.moc"
