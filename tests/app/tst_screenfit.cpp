// Every screen of the program on a 1024x768 screen, and on an 800x600 one
// (RALVEK_TEST_SCREEN=800x600): each opens centred with its whole frame on
// the screen, also once its contents have grown (the account editor after a
// sub-account edit), with every control inside the window and every grid's
// columns in sight, and shows every caption whole. The offscreen platform
// is given one screen of that size for this.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "app/InOutMenu.h"
#include "app/Manyual.h"
#include "app/SaveUpdateMenu.h"
#include "app/SetUsePrinter.h"
#include "app/SyokiSetMenu.h"
#include "app/frmOpenscr.h"
#include "app/startup.h"
#include "gui/books/InpSoukanjoMotchoH.h"
#include "gui/books/prtSiwakeNikki.h"
#include "gui/books/prtSoukanjoHojoMotocho.h"
#include "gui/books/prtSoukanjoMotocho.h"
#include "gui/books/prtTukibetu.h"
#include "gui/entry/DailyEntryOpener.h"
#include "gui/exchange/JournalCsvScreen.h"
#include "gui/exchange/runBankDatain.h"
#include "gui/exchange/runInRuviz.h"
#include "gui/setup/InpIkkatuSiwake.h"
#include "gui/setup/InpKaisyaJoho.h"
#include "gui/setup/InpKanjokamokuCh.h"
#include "gui/setup/InpKisyuZandaka.h"
#include "gui/setup/InpTekiyouTouroku.h"
#include "gui/setup/prtKanjoKamokuSet.h"
#include "gui/statements/prtKesanPS.h"
#include "gui/statements/prtKesanTS.h"
#include "gui/statements/prtSezogenka.h"
#include "gui/statements/prtSonekiKeisan.h"
#include "gui/statements/prtTaisyakuTaisyo.h"
#include "gui/yearend/runBackUp.h"
#include "gui/yearend/runConverter.h"
#include "gui/yearend/runNenjiUpdate.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/vouchers.h"
#include "platform/imnumber.h"
#include "platform/imtext.h"
#include "platform/msgbox.h"
#include "platform/spreadgrid.h"
#include "support/captions.h"
#include "support/openingfixture.h"

namespace {

// The screen's size: RALVEK_TEST_SCREEN ("800x600"), else 1024x768.
QSize screenSize() {
    const QStringList wh = qEnvironmentVariable("RALVEK_TEST_SCREEN").split(QLatin1Char('x'));
    if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0) return QSize(wh[0].toInt(), wh[1].toInt());
    return QSize(1024, 768);
}

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Opens a screen from the given opener.
using Factory = std::function<void(QWidget*)>;

template <class Screen>
Factory opens() {
    return [](QWidget* opener) { (new Screen)->showFrom(opener); };
}

// The screen that is open now.
platform::Form* openScreen() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<platform::Form*>(w); f && f->isVisible()) return f;
    return nullptr;
}

}  // namespace

Q_DECLARE_METATYPE(Factory)

class TestScreenFit : public QObject {
    Q_OBJECT

    std::unique_ptr<openingfixture::Company> co_;
    platform::ScriptedMsgBox boxes_;

    // The frame lies on the screen's work area, and the screen stands in its
    // middle (405 twips taken off the height). Every control shown lies inside
    // the window, and every grid shows its columns without scrolling sideways.
    // The daily entry's journal grid has more columns than an 800-pixel
    // screen shows: there it scrolls sideways; from 1024 pixels it does not.
    // Its income and expense grids never do.
    static void verifyFits(platform::Form* s, bool centred = true) {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), screenSize());
        const QRect frame = s->frameGeometry();
        const bool dailyEntry = s->objectName() == QLatin1String("InpKantanSiwake");
        QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1: frame %2,%3 %4x%5")
                                                      .arg(s->objectName())
                                                      .arg(frame.x())
                                                      .arg(frame.y())
                                                      .arg(frame.width())
                                                      .arg(frame.height())));
        const auto isControl = [](const QWidget* w) {
            return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
                   qobject_cast<const QComboBox*>(w) || qobject_cast<const platform::SpreadGrid*>(w);
        };
        for (const QWidget* w : s->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(s) || w->isWindow() || !isControl(w)) continue;
            const QRect place(w->mapTo(s, QPoint(0, 0)), w->size());
            QVERIFY2(s->rect().contains(place), qPrintable(QStringLiteral("%1: %2 at %3,%4 %5x%6 outside %7x%8")
                                                               .arg(s->objectName(), w->objectName())
                                                               .arg(place.x())
                                                               .arg(place.y())
                                                               .arg(place.width())
                                                               .arg(place.height())
                                                               .arg(s->width())
                                                               .arg(s->height())));
        }
        for (const platform::SpreadGrid* g : s->findChildren<platform::SpreadGrid*>()) {
            const bool journalGrid = dailyEntry && g->accessibleName() == QStringLiteral("仕訳");
            if (!g->isVisibleTo(s) || (journalGrid && area.width() < 1024)) continue;
            QVERIFY2(g->view()->horizontalScrollBar()->maximum() == 0,
                     qPrintable(QStringLiteral("%1: grid %2 scrolls sideways (%3 steps)")
                                    .arg(s->objectName(), g->accessibleName())
                                    .arg(g->view()->horizontalScrollBar()->maximum())));
        }
        if (!centred) return;
        // Placed before it is shown, a screen is centred without its frame's
        // margins, which the window system adds around it.
        const int slackX = (frame.width() - s->width()) / 2 + 1;
        const int slackY = frame.height() - s->height() + 1;
        const int left = (area.width() - frame.width()) / 2;
        const int top = (area.height() - frame.height() - s->centringOffset()) / 2;
        QVERIFY2(qAbs(frame.x() - left) <= slackX && qAbs(frame.y() - top) <= slackY,
                 qPrintable(QStringLiteral("%1 at %2,%3, centred at %4,%5")
                                .arg(s->objectName())
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(left)
                                .arg(top)));
    }

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        SwitchSession({.name = QStringLiteral("テスト商店")});
        co_ = openingfixture::open();
        QVERIFY(co_);
    }
    void cleanupTestCase() { SwitchSession({.name = QString()}); }

    // A screen left open by a failed check goes before the next one opens.
    void cleanup() {
        while (platform::Form* s = openScreen()) {
            s->setLoaded(false);
            s->close();
            settle();
            delete s;
        }
    }

    void everyScreenFits_data() {
        QTest::addColumn<Factory>("make");
        QTest::addColumn<bool>("centred");
        // Screens whose captions must each stand on its own lines, unwrapped
        // (their prose notes may wrap).
        QTest::addColumn<bool>("unwrapped");
        const auto add = [](const char* name, Factory f, bool unwrapped = false) {
            QTest::newRow(name) << f << true << unwrapped;
        };
        // The opening screen is placed by the window system, not by the centring rule.
        QTest::newRow("frmOpenscr") << opens<frmOpenscr>() << false << false;
        add("SyokiSetMenu", opens<SyokiSetMenu>());
        add("InOutMenu", opens<InOutMenu>());
        add("SaveUpdateMenu", opens<SaveUpdateMenu>());
        add("Manyual", opens<Manyual>());
        add("SetUsePrinter", [](QWidget* o) {
            (new SetUsePrinter(o, [] { return QStringList{QStringLiteral("プリンタ1")}; }))->showFrom(o);
        });
        add("InpKaisyaJoho", opens<InpKaisyaJoho>());
        add("InpKisyuZandaka", opens<InpKisyuZandaka>());
        add("prtKanjoKamokuSet", opens<prtKanjoKamokuSet>());
        add("InpKanjokamokuCh", [](QWidget* o) { (new InpKanjokamokuCh(QStringLiteral("004")))->showFrom(o); });
        add("InpIkkatuSiwake", opens<InpIkkatuSiwake>());
        add("InpTekiyouTouroku", opens<InpTekiyouTouroku>());
        add("InpKantanSiwake", [](QWidget* o) {
            const std::optional<VoucherRange> range = GetMinMaxSiwakeDenCode(CurrentLedgerContext());
            QVERIFY(range);
            ShowDailyEntry(o, QStringLiteral("InOutMenu"), *range);
        });
        add("prtSiwakeNikki", opens<prtSiwakeNikki>());
        add("prtSoukanjoMotocho", opens<prtSoukanjoMotocho>());
        add("prtSoukanjoHojoMotocho", opens<prtSoukanjoHojoMotocho>());
        add("InpSoukanjoMotchoH", [](QWidget* o) { (new InpSoukanjoMotchoH(LedgerViewerContext{}))->showFrom(o); });
        add("prtTukibetu", opens<prtTukibetu>());
        add("prtTaisyakuTaisyo", opens<prtTaisyakuTaisyo>());
        add("prtSonekiKeisan", opens<prtSonekiKeisan>());
        add("prtSezogenka", opens<prtSezogenka>());
        add("prtKesanTS", opens<prtKesanTS>(), true);
        add("prtKesanPS", opens<prtKesanPS>(), true);
        add("runBackUp", opens<runBackUp>());
        add("runNenjiUpdate", opens<runNenjiUpdate>());
        add("runDataout", opens<runDataout>());
        add("runDatain", opens<runDatain>());
        add("runInRuviz", opens<runInRuviz>());
        add("runBankDatain", opens<runBankDatain>());
        add("runConverter", opens<runConverter>());
    }
    void everyScreenFits() {
        QFETCH(Factory, make);
        QFETCH(bool, centred);
        QFETCH(bool, unwrapped);
        QWidget opener;
        opener.show();
        make(&opener);
        // As it is shown, and again once it has settled (a screen whose data
        // cannot be read here, the payroll import's, has closed by then).
        QPointer<platform::Form> s = openScreen();
        QVERIFY(s);
        verifyFits(s, centred);
        settle();
        if (!s || !s->isVisible()) return;
        verifyFits(s, centred);
        const QStringList cut = captions::cutCaptions(s, unwrapped, {QStringLiteral("lblReadMe")});
        const QRect frame = s->frameGeometry();
        s->setLoaded(false);
        s->close();
        settle();
        delete s.data();
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1x%2: ").arg(frame.width()).arg(frame.height()) +
                                           cut.join(QLatin1Char('\n'))));
    }

    // The daily entry's income and expense grids keep the account column in
    // view while the current cell moves through every column and a
    // description is typed, and show each column's caption whole.
    void dailyEntryKeepsTheAccountInView() {
        QWidget opener;
        opener.show();
        const std::optional<VoucherRange> range = GetMinMaxSiwakeDenCode(CurrentLedgerContext());
        QVERIFY(range);
        ShowDailyEntry(&opener, QStringLiteral("InOutMenu"), *range);
        settle();
        QPointer<platform::Form> s = openScreen();
        QVERIFY(s && s->objectName() == QLatin1String("InpKantanSiwake"));
        // Closed before its opener goes, also after a failed check.
        struct Close {
            QPointer<platform::Form>& s;
            ~Close() {
                if (!s) return;
                s->setLoaded(false);
                s->close();
                settle();
                delete s.data();
            }
        } closing{s};
        if (const QString png = qEnvironmentVariable("RALVEK_TEST_GRAB"); !png.isEmpty()) s->grab().save(png);
        for (auto* g : s->findChildren<platform::SpreadGrid*>()) {
            if (g->accessibleName() == QStringLiteral("仕訳")) continue;
            QTableView* view = g->view();
            QVERIFY2(g->maxRows() >= 2, qPrintable(g->accessibleName()));
            // What hides the account column now ("" when it is in view).
            const auto accountHidden = [&](const char* step) {
                const QRect account = view->visualRect(view->model()->index(std::max(0, g->activeRow() - 1), 0));
                if (account.left() >= 0 && account.right() < view->viewport()->width() &&
                    view->horizontalScrollBar()->maximum() == 0)
                    return QString();
                return QStringLiteral("%1 at %2,%3 (%4): account column at x %5..%6 of %7, columns %8 %9 %10, "
                                      "sideways %11 steps")
                    .arg(g->accessibleName())
                    .arg(g->activeRow())
                    .arg(g->activeCol())
                    .arg(QLatin1String(step))
                    .arg(account.left())
                    .arg(account.right())
                    .arg(view->viewport()->width())
                    .arg(g->columnWidth(1))
                    .arg(g->columnWidth(2))
                    .arg(g->columnWidth(3))
                    .arg(view->horizontalScrollBar()->maximum());
            };
            for (int c = 1; c <= g->maxCols(); ++c) {
                const int width = view->horizontalHeader()->sectionSizeHint(c - 1);
                QVERIFY2(g->columnWidth(c) >= width, qPrintable(QStringLiteral("%1: column %2 is %3 px, its caption needs %4")
                                                                   .arg(g->accessibleName())
                                                                   .arg(c)
                                                                   .arg(g->columnWidth(c))
                                                                   .arg(width)));
            }
            g->setFocus();
            for (int c = 1; c <= g->maxCols(); ++c) {
                g->setActiveCell(2, c);
                settle();
                const QString hidden = accountHidden("moved");
                QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
            }
            // Through two rows with Tab, typing each description as one does
            // (the next Tab commits it).
            g->setActiveCell(1, 1);
            for (int step = 0; step < 4; ++step) {
                g->moveToNextCell();
                settle();
                QString hidden = accountHidden("tabbed");
                QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
                if (g->activeCol() == 3) {
                    QTest::keyClicks(view, "abc");
                    settle();
                    QVERIFY(g->isEditing());
                    hidden = accountHidden("typing");
                    QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
                }
            }
            QCOMPARE(g->activeRow(), 2);
        }
    }

    // The account editor after a sub-account was edited in its boxes and
    // copied back into the grid keeps its size and place.
    void accountEditorAfterASubAccountEdit() {
        QWidget opener;
        opener.show();
        QPointer<InpKanjokamokuCh> e = new InpKanjokamokuCh(QStringLiteral("004"));
        e->showFrom(&opener);
        settle();
        QVERIFY(e && e->isVisible());
        const QRect before = e->frameGeometry();
        e->chkHojokamoku->click();
        e->spdSS->setActiveCell(1, 1);
        e->spdSS_DblClick(1, 1);
        settle();
        verifyFits(e);
        e->txtHK_Name->setText(QStringLiteral("本店営業部普通預金口座"));
        e->txtHK_Zandaka->setValue(Currency::fromYen(999'999'999'999));
        e->cmdSyusei->click();
        settle();
        verifyFits(e);
        QCOMPARE(e->frameGeometry(), before);
        e->setLoaded(false);
        e->close();
        settle();
        delete e.data();
    }
};

int main(int argc, char** argv) {
    // One screen of that size at 96 dpi for the offscreen platform.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    const QSize size = screenSize();
    f.write(QStringLiteral(R"({"screens": [{"name": "s1", "x": 0, "y": 0, "width": %1, "height": %2,)"
                           R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(size.width())
                .arg(size.height())
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    TestScreenFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_screenfit.moc"
