// Closing a screen by the window manager's close event while a cell editor
// is open: what was typed counts as entered, and the screen's own closing
// checks see it (a question or a refusal), never a silent close. Over the
// daily entry's three grids, the opening balances and the account editor.

#include <QCheckBox>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QPointer>
#include <QTableView>
#include <QtTest>
#include <functional>

#include "app/startup.h"
#include "gui/entry/InpKantanSiwake.h"
#include "gui/setup/InpKanjokamokuCh.h"
#include "gui/setup/InpKisyuZandaka.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "platform/imnumber.h"
#include "platform/imtext.h"
#include "platform/msgbox.h"
#include "platform/spreadgrid.h"
#include "support/openingfixture.h"

using platform::ScriptedMsgBox;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Puts the cursor on a cell and types, leaving the cell's editor open.
void typeLeavingOpen(platform::SpreadGrid* grid, int row, int col, const QString& text) {
    // Twice: the daily entry's date box, losing the focus, hands it to the
    // income grid.
    for (int i = 0; i < 2 && !grid->view()->hasFocus(); ++i) {
        grid->setFocus(Qt::OtherFocusReason);
        settle();
    }
    grid->setActiveCell(row, col);
    for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

int rowWith(const platform::SpreadGrid* grid, int col, const QString& text) {
    for (int r = 1; r <= grid->maxRows(); ++r)
        if (grid->text(r, col) == text) return r;
    return 0;
}

// A screen open with something typed and not yet committed, and what the
// screen holds of it afterwards.
struct Typed {
    QPointer<platform::Form> screen;
    std::function<QString()> held;
};

}  // namespace

class TestScreenClose : public QObject {
    Q_OBJECT

    std::unique_ptr<openingfixture::Company> co_;
    QWidget* opener_ = nullptr;
    QPointer<platform::Form> screen_;

    QString storedBalance(const QString& kocode) {
        return Currency::fromVariant(
                   co_->cn->scalar(QStringLiteral("SELECT KISYUZAN FROM T_KANJO WHERE KOCODE = ?"), {kocode})
                       .value_or(QVariant()))
            .toText();
    }

    Typed openAndType(const QString& which, const QString& text) {
        if (which.startsWith(QLatin1String("entry"))) {
            auto* s = new InpKantanSiwake(DailyEntryContext{QStringLiteral("prtSiwakeNikki"), false,
                                                            VoucherRange{"00001", "00005"}});
            s->showFrom(opener_);
            settle();
            platform::SpreadGrid* g = which == "entry income" ? s->spdSS1
                                      : which == "entry expense" ? s->spdSS2
                                                                 : s->spdSS3;
            const int col = g == s->spdSS3 ? 6 : 2;
            typeLeavingOpen(g, 1, col, text);
            return {s, [g, col] { return g->isEditing() ? QStringLiteral("<open>") : g->value(1, col); }};
        }
        if (which == "opening balances") {
            auto* s = new InpKisyuZandaka;
            s->showFrom(opener_);
            settle();
            const int row = rowWith(s->spdSS, InpKisyuZandaka::colKocode, QStringLiteral("004"));
            typeLeavingOpen(s->spdSS, row, InpKisyuZandaka::colKisyuzan, text);
            return {s, [this] { return storedBalance(QStringLiteral("004")); }};
        }
        // The account editor: a sub-account's balance typed into its box, the
        // slot still being edited.
        auto* s = new InpKanjokamokuCh(QStringLiteral("006"));
        s->showFrom(opener_);
        settle();
        s->chkHojokamoku->click();
        s->spdSS->setActiveCell(1, 1);
        s->spdSS_DblClick(1, 1);
        QInputMethodEvent name(QString(), {});
        name.setCommitString(QStringLiteral("甲"));
        QApplication::sendEvent(s->txtHK_Name, &name);
        s->txtHK_Zandaka->setFocus();
        for (QChar c : text) QTest::keyClick(s->txtHK_Zandaka, c.toLatin1());
        platform::SpreadGrid* g = s->spdSS;
        return {s, [g] {
                    return g->text(1, InpKanjokamokuCh::colHoname) + QLatin1Char(' ') +
                           g->value(1, InpKanjokamokuCh::colKisyuzan);
                }};
    }

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareProgram();
        SwitchSession({.name = QStringLiteral("テスト商店")});
    }

    void init() {
        co_ = openingfixture::open();
        QVERIFY(co_);
        opener_ = new QWidget;
        opener_->show();
    }

    void cleanup() {
        if (screen_) {
            screen_->setLoaded(false);
            screen_->close();
        }
        settle();
        delete opener_;
        opener_ = nullptr;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        co_.reset();
    }

    void closeEventCommitsTheOpenEditorThenChecks_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");  // what the box shown on closing says (a part of it)
        QTest::addColumn<QString>("held");     // what the screen holds afterwards
        const QString question = QStringLiteral("編集中のデータが未登録ですが、終了しても宜しいですか？");
        QTest::newRow("daily entry, income amount") << "entry income" << "5000" << question << "5000";
        QTest::newRow("daily entry, expense amount") << "entry expense" << "5000" << question << "5000";
        QTest::newRow("daily entry, free-line amount") << "entry free line" << "5000" << question << "5000";
        QTest::newRow("opening balances, amount stored, then the refusal")
            << "opening balances" << "5000"
            << QStringLiteral("貸借差異が\"0\"にならなければ終了できません。\"0\"になるように訂正してください。")
            << "5000";
        QTest::newRow("opening balances, refused text keeps the screen")
            << "opening balances" << "12,34" << QStringLiteral("「12,34」") << "100000";
        QTest::newRow("account editor, sub-account balance in its box")
            << "account editor" << "300" << QStringLiteral("の期首残高が補助科目の期首残高と一致しません")
            << QStringLiteral("甲 300");
    }

    void closeEventCommitsTheOpenEditorThenChecks() {
        QFETCH(QString, which);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, held);
        Typed t = openAndType(which, typed);
        screen_ = t.screen;
        QVERIFY(screen_ && screen_->isLoaded() && screen_->isVisible());

        ScriptedMsgBox boxes;
        boxes.answer(platform::vbNo);  // the question: stay
        QCloseEvent close;
        QApplication::sendEvent(screen_, &close);
        settle();
        QVERIFY(!close.isAccepted());
        QVERIFY(screen_ && screen_->isVisible());
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.contains(message), qPrintable(boxes.last().text));
        QCOMPARE(t.held(), held);
    }
};

QTEST_MAIN(TestScreenClose)
#include "tst_screenclose.moc"
