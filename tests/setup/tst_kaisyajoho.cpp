// The company-information screen, headless, on a copy of the shipped
// database with the real main menu's company list: new and edit mode, the
// captions for corporation and individual, change tracking, the period lock,
// the furigana capture, the date link, registration, update, deletion, the
// company limit, and where the screen returns when it closes.

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

#include "app/MainMenu.h"
#include "app/SyokiSetMenu.h"
#include "gui/common/settingsmenu.h"
#include "gui/entry/InpKantanSiwake.h"
#include "gui/setup/InpKaisyaJoho.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/company.h"
#include "ledger/core/context.h"
#include "ledger/core/vouchers.h"
#include "ledger/maintenance/textbackup.h"
#include "ledger/setup/companystore.h"
#include "platform/clock.h"
#include "platform/connection.h"
#include "platform/imdate.h"
#include "platform/imnumber.h"
#include "platform/imtext.h"
#include "platform/msgbox.h"
#include "platform/spreadgrid.h"
#include "support/currentcompany.h"
#include "support/inputmethod.h"
#include "support/testenv.h"

using platform::MsgIcon;
using platform::ScriptedMsgBox;

namespace {

// Runs a one-value query on the shared connection. When the optional result is empty, it returns a
// marker text instead, so a failed query shows up in a comparison as readable text rather than a
// crash.
QString scalarText(const QString& sql, const QVariantList& params = {}) {
    const auto v = gcnKaikei->scalar(sql, params);
    return v ? v->toString() : QStringLiteral("<query failed>");
}

// The table name is spliced in with arg, because a bound parameter cannot name a table; the
// company id is bound. When the query fails, the marker text turns into 0 through toInt, so a
// failed count reads the same as an empty table.
int count(const QString& table, const QString& cid) {
    return scalarText(QStringLiteral("SELECT count(*) FROM %1 WHERE CID = ?").arg(table), {cid}).toInt();
}

// Sends the text as an uncommitted preedit string with no attributes, the way an input method
// shows what is being composed. The box sees the composition but nothing is inserted yet.
void preedit(QWidget* w, const QString& text) {
    QInputMethodEvent e(text, {});
    QApplication::sendEvent(w, &e);
}

// An empty preedit with a commit string ends the composition and inserts the text. This is the
// step that puts the word into the box.
void commit(QWidget* w, const QString& text) {
    QInputMethodEvent e(QString(), {});
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

// Types a word through the input method: the kana as typed, the conversion, the commit.
void convert(QWidget* w, const QString& kana, const QString& converted) {
    // Focus comes first so the box is the current one while the events arrive, as it is when a
    // user types.
    w->setFocus();
    // Each growing prefix is sent in turn; for "やまだ" that is "や", then "やま", then "やまだ". The
    // screen can then read the kana before the conversion replaces them.
    for (int n = 1; n <= kana.size(); ++n) preedit(w, kana.left(n));
    // The converted word appears as preedit before it is committed, as it does when the conversion
    // key is pressed.
    preedit(w, converted);
    commit(w, converted);
}

// Types into a date box and leaves it.
void typeDate(platform::ImDate* box, const QString& digits, QWidget* next) {
    // Selecting all and pressing Delete empties the box before the digits go in. With empty digits
    // the box is simply left empty, which the emptied-start-date case relies on.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, digits);
    // Moving focus to the other widget is what makes the date box run its leave handling, which is
    // where the link and the checks below happen.
    next->setFocus();
}

// Only visible screens count, so a screen that has closed but not yet been deleted is left out.
// This is how the tests see how many screens a company switch leaves open.
QList<InpKaisyaJoho*> visibleScreens() {
    QList<InpKaisyaJoho*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // qobject_cast gives null for any other kind of top-level window, and the isVisible check
        // then runs only on real screens.
        if (auto* s = qobject_cast<InpKaisyaJoho*>(w); s && s->isVisible()) out << s;
    }
    return out;
}

// Builds a corporate record with id 51, a rate of 1.5 switched on, 10000 yen of capital, a
// founding date, and a period from 2003/04/01 to 2004/03/31. Tests insert it directly and compare
// what the screen shows against these values. Its nendosu of 12 later appears as "第 12 期".
CompanyRecord company51() {
    CompanyRecord r;
    r.cid = QStringLiteral("51");
    r.company = QStringLiteral("株式会社テスト");
    r.cfkn = QStringLiteral("カブシキガイシャテスト");
    r.tel = QStringLiteral("03-1111-2222");
    r.tyaku = QStringLiteral("代表取締役");
    r.tname = QStringLiteral("山田太郎");
    r.kisyu = QStringLiteral("2003/04/01");
    r.kimatu = QStringLiteral("2004/03/31");
    r.corporation = true;
    r.rateOn = true;
    r.rate = Currency::fromText(QStringLiteral("1.5"));
    r.nendosu = QStringLiteral("12");
    r.seturitu = QStringLiteral("1990/05/01");
    r.sihon = Currency::fromYen(10000);
    return r;
}

}  // namespace

class TestKaisyaJoho : public QObject {
    Q_OBJECT

private slots:
    // Isolation runs once for the whole run, before any test.
    void initTestCase() { testenv::isolate(); }

    void init() {
        // The clock is fixed at 2003/05/10, and expected values follow from it. The preset period
        // offered is 2003/01/01 to 2003/12/31. There are 40 days from 2003/04/01 to today (30 in
        // April plus 10). The processing date shown is 2003/05/10.
        clock_ = std::make_unique<platform::FixedClock>(QDate(2003, 5, 10));
        // A fresh copy of the shipped database per test keeps one test's inserts out of the next.
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        gstrSoftName = QStringLiteral("Ralvek");
        // Clearing the caller name keeps one test's caller from deciding where the next screen
        // returns.
        gstrCallForm.clear();
        // The opener stands for the window the screen is shown from. Tests expect it hidden while
        // the screen is open, and shown again only when the screen was called from the main menu.
        opener_ = new QWidget;
        opener_->setWindowTitle(QStringLiteral("opener"));
        opener_->show();
        // A plain widget serves as the settings menu through the provider. The screen rewrites its
        // caption, for example to "初期設定 - 株式会社テスト新", and shows it when closing in current-company
        // mode.
        settings_ = new QWidget;
        settings_->setWindowTitle(QStringLiteral("初期設定 - 家計簿 - 平成12年度"));
        SetSettingsMenuProvider([this]() -> QWidget* { return settings_; });
    }

    void cleanup() {
        // topLevelWidgets returns a list that deleting a window does not change. This removes the
        // screens and menus, including those opened by the code under test, such as the daily
        // entry and the settings menu.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<InpKaisyaJoho*>(w) || qobject_cast<InpKantanSiwake*>(w) ||
                qobject_cast<SyokiSetMenu*>(w)) {
                delete w;
            }
        }
        // The provider is cleared before settings_ is deleted, so nothing can hand out the deleted
        // widget afterwards.
        SetSettingsMenuProvider({});
        // data() is null when the window has already been deleted or was never created, and
        // deleting null does nothing.
        delete menu_.data();
        delete opener_.data();
        delete settings_.data();
        // The database and clock go last, after every widget that might still use them.
        db_.reset();
        clock_.reset();
    }

    // ---- new mode

    void newModeStartsEmpty() {
        // Opening with "MainMenu" chooses new-company mode. The defaults are: individual, normal
        // period, rate off, closing date read-only, and register and cancel disabled until
        // something changes. The opener is hidden while the screen is shown.
        InpKaisyaJoho* s = open(QStringLiteral("MainMenu"));
        QVERIFY(s->isNewMode());
        QCOMPARE(s->windowTitle(), QStringLiteral("会社情報設定"));
        QCOMPARE(s->Label1->text(), QStringLiteral("会社情報新規登録"));
        QVERIFY(s->txtKaisyaName->text().isEmpty());
        QVERIFY(s->txtKisyubi->text().isEmpty());
        QCOMPARE(s->txtKaikeiNendo->text(), QStringLiteral("1"));
        QVERIFY(s->optKojin->isChecked());
        QVERIFY(s->optTujo->isChecked());
        QVERIFY(s->optRateOff->isChecked());
        QVERIFY(!s->txtRate->isEnabled());
        QVERIFY(s->txtKimatubi->isReadOnly());
        QVERIFY(!s->cmdDelete->isEnabled());
        QVERIFY(!s->cmdTouroku->isEnabled());
        QVERIFY(!s->cmdCancel->isEnabled());
        QVERIFY(s->Frame4->isEnabled());
        QVERIFY(opener_->isHidden());
    }

    // ---- captions

    void captionsForCorporationAndIndividual_data() {
        QTest::addColumn<bool>("corporation");
        // The five captions are listed in the order of the boxes collected in the test.
        QTest::addColumn<QStringList>("captions");  // name, reading, representative, its reading, title
        QTest::newRow("法人") << true
                              << QStringList{"会社名", "会社フリガナ", "代表者名", "代表者フリガナ",
                                             "代表者役職"};
        QTest::newRow("個人") << false
                              << QStringList{"屋号又は氏名", "フリガナ", "氏名", "氏名フリガナ", "業種名"};
    }
    void captionsForCorporationAndIndividual() {
        QFETCH(bool, corporation);
        QFETCH(QStringList, captions);
        InpKaisyaJoho* s = open(QStringLiteral("MainMenu"));
        // The capital and founding date are filled in before switching, so the test can check that
        // hiding them keeps the values.
        s->txtShihonkin->setValue(Currency::fromYen(3000));
        s->txtSeturituNen->setText(QStringLiteral("1990/05/01"));
        // Individual is already the default, so the individual row first clicks corporation and
        // then individual. That makes the captions go through a real change back.
        s->optHojin->click();
        if (!corporation) s->optKojin->click();
        const QList<QWidget*> boxes{s->txtKaisyaName, s->txtKaisyaFurigana, s->txtDaihyoName,
                                    s->txtDaihyoFurigana, s->txtDaihyoYakusyoku};
        QStringList shown;
        // captionOf gives the label text the screen shows for each box.
        for (QWidget* box : boxes) shown << s->captionOf(box);
        QCOMPARE(shown, captions);
        QCOMPARE(s->txtKaisyaName->accessibleName(), captions.first());
        for (QWidget* w : std::initializer_list<QWidget*>{s->txtSeturituNen, s->txtShihonkin,
                                                          s->txtKaikeiNendo, s->Label4, s->Label5}) {
            // The founding date, capital, fiscal-year count and two labels are shown only for a
            // corporation.
            QCOMPARE(w->isVisible(), corporation);
        }
        // Hiding keeps the values.
        QCOMPARE(s->txtShihonkin->valueOrZero(), Currency::fromYen(3000));
        QCOMPARE(s->txtSeturituNen->text(), QStringLiteral("1990/05/01"));
        // The switch of kind alone counts as a change and enables registering.
        QVERIFY(s->cmdTouroku->isEnabled());
    }

    // The period frame is worked top down: the corporate figures, the kind of
    // period, the two dates, the rate, then the help and the other buttons.
    void periodFrameTabOrder() {
        InpKaisyaJoho* s = open(QStringLiteral("MainMenu"));
        const QList<QWidget*> expected{s->txtKaikeiNendo, s->txtSeturituNen, s->txtShihonkin, s->optTujo,
                                       s->optKichu,       s->txtKisyubi,     s->txtKimatubi,  s->optRateOff,
                                       s->optRateOn,      s->txtRate,        s->cmdQuestion1, s->cmdTouroku};
        QList<QWidget*> chain;
        // Walks the focus chain from the fiscal-year count and keeps only the expected widgets,
        // skipping labels and anything else, until all are found.
        for (QWidget* w = s->txtKaikeiNendo; chain.size() < expected.size(); w = w->nextInFocusChain()) {
            if (expected.contains(w)) chain << w;
            // The chain is circular, so reaching the window itself means a full round without
            // finding every widget. QVERIFY then ends the test instead of looping forever.
            QVERIFY(w != s);
        }
        QCOMPARE(chain, expected);
    }

    // ---- edit mode

    void editModeShowsTheCurrentCompany() {
        // The main menu is started before the company is inserted and made current, so edit mode
        // has a company list to work with.
        startMenu();
        QVERIFY(InsertCompany(CurrentLedgerContext(), company51()));
        QVERIFY(testenv::MakeCompanyCurrent(QStringLiteral("51")));
        // Opening with "SyokiSetMenu" chooses current-company mode, which loads the stored record.
        InpKaisyaJoho* s = open(QStringLiteral("SyokiSetMenu"));
        QVERIFY(!s->isNewMode());
        QCOMPARE(s->Label1->text(), QStringLiteral("会社情報設定"));
        QCOMPARE(s->txtKaisyaName->text(), QStringLiteral("株式会社テスト"));
        QCOMPARE(s->txtTel->text(), QStringLiteral("03-1111-2222"));
        QCOMPARE(s->txtKaikeiNendo->text(), QStringLiteral("12"));
        QCOMPARE(s->txtSeturituNen->text(), QStringLiteral("1990/05/01"));
        QCOMPARE(s->txtShihonkin->valueOrZero(), Currency::fromYen(10000));
        QCOMPARE(s->txtKisyubi->text(), QStringLiteral("2003/04/01"));
        QCOMPARE(s->txtKimatubi->text(), QStringLiteral("2004/03/31"));
        QVERIFY(s->optHojin->isChecked());
        QCOMPARE(s->captionOf(s->txtKaisyaName), QStringLiteral("会社名"));
        QVERIFY(s->optRateOn->isChecked());
        QVERIFY(s->txtRate->isEnabled());
        QCOMPARE(s->txtRate->valueOrZero(), Currency::fromText(QStringLiteral("1.5")));
        QVERIFY(s->cmdDelete->isEnabled());
        QVERIFY(!s->cmdTouroku->isEnabled());
        QVERIFY(!s->cmdCancel->isEnabled());

        // The rate alone enables nothing; any other box does.
        s->txtRate->setFocus();
        // The rate box is skipped by change tracking, so a key there leaves register disabled,
        // while a key in the telephone enables both register and cancel.
        QTest::keyClicks(s->txtRate, QStringLiteral("2"));
        QVERIFY(!s->cmdTouroku->isEnabled());
        s->txtTel->setFocus();
        QTest::keyClicks(s->txtTel, QStringLiteral("9"));
        QVERIFY(s->cmdTouroku->isEnabled());
        QVERIFY(s->cmdCancel->isEnabled());

        // Cancel shows the stored record again.
        s->cmdCancel->click();
        // Cancel reloads the stored telephone and clears the change state.
        QCOMPARE(s->txtTel->text(), QStringLiteral("03-1111-2222"));
        QVERIFY(!s->cmdTouroku->isEnabled());
    }

    void presetWithoutPeriodOffersThisYear_data() {
        QTest::addColumn<QString>("cid");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("closing");
        // Preset 02 in the shipped database has no period, so the screen offers the fixed clock's
        // year. The user company keeps its stored 2000 period unchanged.
        QTest::newRow("preset") << "02"
                                << "2003/01/01"
                                << "2003/12/31";
        QTest::newRow("user company") << "51"
                                      << "2000/01/01"
                                      << "2000/12/31";
    }
    void presetWithoutPeriodOffersThisYear() {
        QFETCH(QString, cid);
        QFETCH(QString, start);
        QFETCH(QString, closing);
        // Only the user-company row needs a record inserted, with its period moved to 2000; the
        // preset row already exists.
        if (cid == QStringLiteral("51")) {
            CompanyRecord r = company51();
            r.kisyu = QStringLiteral("2000/01/01");
            r.kimatu = QStringLiteral("2000/12/31");
            QVERIFY(InsertCompany(CurrentLedgerContext(), r));
        }
        QVERIFY(testenv::MakeCompanyCurrent(cid));
        InpKaisyaJoho* s = open(QStringLiteral("SyokiSetMenu"));
        QCOMPARE(s->txtKisyubi->text(), start);
        QCOMPARE(s->txtKimatubi->text(), closing);
    }

    void periodLockedByCashBalances_data() {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<bool>("locked");
        // A voucher with a non-zero day balance locks the period controls; with a zero balance
        // they stay editable.
        QTest::newRow("balance") << qint64(1000) << true;
        QTest::newRow("zero balances") << qint64(0) << false;
    }
    void periodLockedByCashBalances() {
        QFETCH(qint64, balance);
        QFETCH(bool, locked);
        QVERIFY(InsertCompany(CurrentLedgerContext(), company51()));
        QVERIFY(testenv::MakeCompanyCurrent(QStringLiteral("51")));
        // The voucher is dated on the period start, with its balance taken from the row.
        addVoucher(QStringLiteral("51"), QStringLiteral("00001"), balance);
        InpKaisyaJoho* s = open(QStringLiteral("SyokiSetMenu"));
        for (QWidget* w :
             std::initializer_list<QWidget*>{s->txtKisyubi, s->txtKimatubi, s->optTujo, s->optKichu}) {
            QCOMPARE(w->isEnabled(), !locked);
        }
        // The lock leaves the name box usable in both rows.
        QVERIFY(s->txtKaisyaName->isEnabled());
    }

    // ---- furigana

    void furiganaCapture() {
        InpKaisyaJoho* s = open(QStringLiteral("MainMenu"));
        // Each conversion appends the katakana of the typed kana to the reading. "やまだ" gives
        // "ヤマダ", and then "しょうてん" makes it "ヤマダショウテン".
        convert(s->txtKaisyaName, QStringLiteral("やまだ"), QStringLiteral("山田"));
        QCOMPARE(s->txtKaisyaName->text(), QStringLiteral("山田"));
        QCOMPARE(s->txtKaisyaFurigana->text(), QStringLiteral("ヤマダ"));
        QVERIFY(s->cmdTouroku->isEnabled());
        convert(s->txtKaisyaName, QStringLiteral("しょうてん"), QStringLiteral("商店"));
        QCOMPARE(s->txtKaisyaFurigana->text(), QStringLiteral("ヤマダショウテン"));

        // Cleared and typed again: the reading starts afresh.
        s->txtKaisyaName->selectAll();
        // Select all followed by Backspace empties the name, and the next conversion starts a new
        // reading.
        QTest::keyClick(s->txtKaisyaName, Qt::Key_Backspace);
        convert(s->txtKaisyaName, QStringLiteral("すずき"), QStringLiteral("鈴木"));
        QCOMPARE(s->txtKaisyaFurigana->text(), QStringLiteral("スズキ"));

        // The representative's reading goes to its own box and leaves the company's reading as it
        // was.
        convert(s->txtDaihyoName, QStringLiteral("はなこ"), QStringLiteral("花子"));
        QCOMPARE(s->txtDaihyoFurigana->text(), QStringLiteral("ハナコ"));
        QCOMPARE(s->txtKaisyaFurigana->text(), QStringLiteral("スズキ"));
    }

    // Typed as through a kana-mode input method: the name and its reading
    // (the last romaji n still pending when converted) land whole; the boxes of
    // half-width digits say no to the input method, so their keys arrive as typed.
    void typedThroughTheInputMethod() {
        // A main menu is started so the registration has a company list to add the new company to.
        startMenu();
        InpKaisyaJoho* s = open(QStringLiteral("MainMenu"));
        ScriptedMsgBox box;
        s->optHojin->click();
        s->txtKaisyaName->setFocus();
        QVERIFY(imtest::acceptsInputMethod());
        // The sequence includes full-width romaji between kana, such as "やまだｓｈ". None of these
        // romaji may reach the reading, which must equal the katakana of the final kana.
        imtest::compose({QStringLiteral("ｙ"), QStringLiteral("や"), QStringLiteral("やｍ"), QStringLiteral("やま"),
                         QStringLiteral("やまｄ"), QStringLiteral("やまだ"), QStringLiteral("やまだｓ"),
                         QStringLiteral("やまだｓｈ"), QStringLiteral("やまだしょ"), QStringLiteral("やまだしょう"),
                         QStringLiteral("やまだしょうｔ"), QStringLiteral("やまだしょうて"),
                         QStringLiteral("やまだしょうてｎ")},
                        QStringLiteral("山田商店"));
        QCOMPARE(s->txtKaisyaName->text(), QStringLiteral("山田商店"));
        QCOMPARE(s->txtKaisyaFurigana->text(), QStringLiteral("ヤマダショウテン"));
        // Each of these boxes must refuse the input method while focused. On failure the message
        // names the box.
        for (QWidget* w : std::initializer_list<QWidget*>{s->txtYubin, s->txtTel, s->txtFax, s->txtKaikeiNendo,
                                                          s->txtSeturituNen, s->txtShihonkin, s->txtKisyubi,
                                                          s->txtKimatubi}) {
            w->setFocus();
            QVERIFY2(!imtest::acceptsInputMethod(), qPrintable(w->accessibleName() + w->objectName()));
        }
        s->txtYubin->setFocus();
        QTest::keyClicks(s->txtYubin, QStringLiteral("100-0001"));
        s->txtShihonkin->setFocus();
        // Capital is stored as the amount times 10000, so 32000 typed becomes 320000000 in SIHON.
        QTest::keyClicks(s->txtShihonkin, QStringLiteral("32000"));
        // Typing the start date also sets the closing date and shows the link warning, which is
        // why the boxes are cleared before registering.
        typeDate(s->txtKisyubi, QStringLiteral("20030401"), s->txtKaisyaName);
        box.clear();
        s->cmdTouroku->click();
        QCOMPARE(box.count(), 0);
        QCOMPARE(scalarText(QStringLiteral("SELECT COMPANY || '|' || CFKN || '|' || ZIP || '|' || SIHON || '|' || "
                                           "KISYU FROM T_COMP_MAIN WHERE CID = '51'")),
                 QStringLiteral("山田商店|ヤマダショウテン|100-0001|320000000|2003/04/01"));
    }

    // ---- what the boxes take

    void boxesTakeOnlyWhatTheBackupHolds_data() {
        QTest::addColumn<QString>("box");
        // "commit" goes through the input method, "paste" through the clipboard, and "type"
        // through key events.
        QTest::addColumn<QString>("how");       // "commit", "paste" or "type"
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("column");    // of T_COMP_MAIN
        QTest::addColumn<QString>("stored");    // the column afterwards
        QTest::addColumn<bool>("refused");
        // Each refused row expects the column to keep its value from company51. The prefecture has
        // none, so it stays empty.
        QTest::newRow("name: kanji beyond CP932") << "txtKaisyaName" << "commit" << QStringLiteral("𠮷")
                                                  << "COMPANY" << QStringLiteral("株式会社テスト") << true;
        QTest::newRow("furigana: tab") << "txtKaisyaFurigana" << "commit" << QStringLiteral("ﾃｽﾄ\t")
                                       << "CFKN" << QStringLiteral("カブシキガイシャテスト") << true;
        QTest::newRow("prefecture: right-to-left mark")
            << "txtTodohuken" << "paste" << QStringLiteral("東京都\u200F") << "ADRSTDHK" << "" << true;
        QTest::newRow("representative: emoji") << "txtDaihyoName" << "commit" << QStringLiteral("😀") << "TNAME"
                                               << QStringLiteral("山田太郎") << true;
        QTest::newRow("telephone: yen sign") << "txtTel" << "paste" << QStringLiteral("¥") << "TEL"
                                             << "03-1111-2222" << true;
        QTest::newRow("telephone: full-width digit") << "txtTel" << "paste" << QStringLiteral("１") << "TEL"
                                                     << "03-1111-2222" << true;
        // The wave dash is taken, and it is stored as the full-width tilde.
        QTest::newRow("address: wave dash as CP932 holds it")
            << "txtJyusho1" << "commit" << QStringLiteral("1〜2") << "ADRS1" << QStringLiteral("1～2") << false;
        // Capital values are stored times 10000: "1,500.00" becomes 15000000 and "１２，０００" becomes
        // 120000000. A refused capital keeps 10000 yen, which is 100000000.
        QTest::newRow("capital: grouped with zero decimals")
            << "txtShihonkin" << "type" << "1,500.00" << "SIHON" << "15000000" << false;
        QTest::newRow("capital: full-width digits")
            << "txtShihonkin" << "type" << QStringLiteral("１２，０００") << "SIHON" << "120000000" << false;
        QTest::newRow("capital: fraction of a yen") << "txtShihonkin" << "type" << "1.5" << "SIHON"
                                                    << "100000000" << true;
        QTest::newRow("capital: exponent") << "txtShihonkin" << "type" << "1e3" << "SIHON" << "100000000" << true;
        // The rate is stored as typed with four decimals. A fifth decimal is refused and 1.5
        // stays.
        QTest::newRow("rate: as typed") << "txtRate" << "type" << "110.1234" << "RATE" << "110.1234" << false;
        QTest::newRow("rate: a fifth decimal") << "txtRate" << "type" << "110.12345" << "RATE" << "1.5" << true;
    }

    // Each box of the screen refuses, with a message, what the CP932 backup
    // could not write back or what is no number of the box; what it takes is
    // registered as shown, and the next backup succeeds.
    void boxesTakeOnlyWhatTheBackupHolds() {
        QFETCH(QString, box);
        QFETCH(QString, how);
        QFETCH(QString, inserted);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        // The company is inserted before the menu starts so that 51 appears in the list, and
        // selecting it there makes it current.
        QVERIFY(InsertCompany(CurrentLedgerContext(), company51()));
        startMenu();
        selectInMenu(51);
        InpKaisyaJoho* s = open(QStringLiteral("SyokiSetMenu"));
        const QMap<QString, QLineEdit*> boxes{{"txtKaisyaName", s->txtKaisyaName},
                                              {"txtKaisyaFurigana", s->txtKaisyaFurigana},
                                              {"txtTodohuken", s->txtTodohuken},
                                              {"txtDaihyoName", s->txtDaihyoName},
                                              {"txtTel", s->txtTel},
                                              {"txtJyusho1", s->txtJyusho1},
                                              {"txtShihonkin", s->txtShihonkin},
                                              {"txtRate", s->txtRate}};
        // value gives null for a name missing from the map, and QVERIFY catches that.
        QLineEdit* target = boxes.value(box);
        QVERIFY(target);
        ScriptedMsgBox messages;
        target->setFocus();
        if (how == QLatin1String("type")) {
            // With everything selected, the first character replaces the box's content.
            target->selectAll();
            for (QChar c : inserted) {
                // Each key event carries key code 0 and only the text, so characters with no Qt
                // key, such as full-width digits, still arrive as typed text.
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(target, &key);
            }
        } else {
            // The cursor goes to the end without selecting, so pasted or committed text is
            // appended to the stored value.
            target->end(false);
            if (how == QLatin1String("paste")) {
                // This is the application's global clipboard; the paste takes whatever was set
                // just before.
                QGuiApplication::clipboard()->setText(inserted);
                target->paste();
            } else {
                commit(target, inserted);
            }
        }
        // A change of the telephone makes the record registrable (the rate alone does not).
        s->txtTel->setFocus();
        s->txtTel->end(false);
        QTest::keyClicks(s->txtTel, QStringLiteral("9"));
        // Moving focus away from the target and processing events lets any check made on leaving
        // it show its message before the count.
        QApplication::processEvents();
        QCOMPARE(messages.count(), refused ? 1 : 0);
        // For "𠮷", left(1) is only the first UTF-16 unit of the pair. The message must contain
        // that unit or a capital U.
        if (refused) QVERIFY2(messages.last().text.contains(inserted.left(1)) || messages.last().text.contains(u'U'),
                              qPrintable(messages.last().text));
        messages.clear();
        s->cmdTouroku->click();
        QCOMPARE(messages.count(), 0);
        // The column name is spliced into the query from the data row.
        const QString value = scalarText(QStringLiteral("SELECT %1 FROM T_COMP_MAIN WHERE CID = '51'").arg(column));
        // The telephone always gets the extra 9 that was typed to make the record registrable.
        QCOMPARE(value, column == u"TEL" ? stored + QLatin1Char('9') : stored);
        QTemporaryDir data;  // the automatic backup's data folder, private to this test
        // Backups are written under gstrDataPath, which is pointed at a temporary folder with a
        // trailing separator. The folder is removed when the test ends.
        gstrDataPath = data.path() + QLatin1Char('/');
        // The automatic backup of the current company must succeed. On failure the last message
        // shown is printed.
        QVERIFY2(DataBackUp(LedgerContext(gcnKaikei, TheSession().cid()), BackupKind::Automatic,
                            TheSession().companyName())
                     .ok(),
                 qPrintable(messages.count() ? messages.last().text : QString()));
        QCOMPARE(messages.count(), 0);
    }

    // ---- the date link and the founding date

    void startDateLinksTheClosingDate() {
        InpKaisyaJoho* s = open(QStringLiteral("MainMenu"));
        ScriptedMsgBox box;
        // In normal mode, a start date of 2003/04/01 sets the closing date to 2004/03/31, a year
        // on less a day, and shows the link warning.
        typeDate(s->txtKisyubi, QStringLiteral("20030401"), s->txtKaisyaName);
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text, QStringLiteral("期末日と連動しています"));
        QCOMPARE(box.last().icon, MsgIcon::Warning);
        QCOMPARE(s->txtKimatubi->text(), QStringLiteral("2004/03/31"));
        QVERIFY(s->cmdTouroku->isEnabled());
        // Left again unchanged: the message comes again.
        s->txtKisyubi->setFocus();
        // Leaving the start date runs its check even without a change, so the warning is counted a
        // second time.
        s->txtKaisyaName->setFocus();
        QCOMPARE(box.count(), 2);

        // 期中 with a closing date a year or more on.
        s->optKichu->click();
        QVERIFY(!s->txtKimatubi->isReadOnly());
        // A closing date of 2005/01/01 is more than a year after 2003/04/01.
        typeDate(s->txtKimatubi, QStringLiteral("20050101"), s->txtKaisyaName);
        QCOMPARE(box.count(), 2);  // leaving the closing date runs nothing
        s->txtKisyubi->setFocus();
        // The check runs only when the start date is left. It then brings the closing date back to
        // one year after the start.
        s->txtKaisyaName->setFocus();
        QCOMPARE(box.last().text,
                 QStringLiteral("期末日が、期首日より１年以上先の日付を入力しましたので自動的に"
                                "期末日を期首日の１年後に設定します。"));
        QCOMPARE(s->txtKimatubi->text(), QStringLiteral("2004/03/31"));

        // An emptied start date is asked for.
        typeDate(s->txtKisyubi, QString(), s->txtKaisyaName);
        QCOMPARE(box.last().text, QStringLiteral("期首日は、必ず入力してください"));
    }

    void foundingDateNormalised() {
        InpKaisyaJoho* s = open(QStringLiteral("MainMenu"));
        s->optHojin->click();
        // Eight digits are written back as a date with slashes; "123" is not a date and the box is
        // emptied.
        typeDate(s->txtSeturituNen, QStringLiteral("19900501"), s->txtKaisyaName);
        QCOMPARE(s->txtSeturituNen->text(), QStringLiteral("1990/05/01"));
        typeDate(s->txtSeturituNen, QStringLiteral("123"), s->txtKaisyaName);
        QCOMPARE(s->txtSeturituNen->text(), QString());
    }

    void helpBox() {
        InpKaisyaJoho* s = open(QStringLiteral("MainMenu"));
        ScriptedMsgBox box;
        // The help button shows a single warning box with the period kinds.
        s->cmdQuestion1->click();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().title, QStringLiteral("会計ソフト"));
        QCOMPARE(box.last().text,
                 QStringLiteral("通常：\r\n期中：\r\n新規に法人設立又は事業を開始した時は期中を選択"));
        QCOMPARE(box.last().icon, MsgIcon::Warning);
    }

    // ---- registration

    void registerNewCompanies() {
        startMenu();
        // The current company and the list's size are taken before registering, to show later that
        // registering adds to the list without switching.
        const QString current = TheSession().cid();
        const int entries = menu_->cmbKaikeiData->count();
        InpKaisyaJoho* s = open(QStringLiteral("MainMenu"));
        ScriptedMsgBox box;

        // A failed check writes nothing and points at the box.
        s->optHojin->click();
        // Choosing corporation makes register usable while the name is still empty. The check then
        // fails, moves focus to the name and writes no row.
        s->cmdTouroku->click();
        QCOMPARE(box.last().text, QStringLiteral("会社名が入力されていません。"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s->txtKaisyaName));
        QCOMPARE(count(QStringLiteral("T_COMP_MAIN"), QStringLiteral("51")), 0);

        // The apostrophe in the name has to survive the insert, and its reading is taken from the
        // kana "おぶらいえん".
        convert(s->txtKaisyaName, QStringLiteral("おぶらいえん"), QStringLiteral("O'Brien商事"));
        s->txtTel->setFocus();
        QTest::keyClicks(s->txtTel, QStringLiteral("03-1234-5678"));
        typeDate(s->txtKisyubi, QStringLiteral("20030401"), s->txtKaisyaName);
        box.clear();
        s->cmdTouroku->click();
        QCOMPARE(box.count(), 0);
        // Besides the typed values, the row carries the closing date from the link and derived
        // forms of the period: the start month and both dates written with 年月日.
        QCOMPARE(scalarText(QStringLiteral(
                     "SELECT COMPANY || '|' || CFKN || '|' || TEL || '|' || GKBN || '|' || "
                     "NOMAL || '|' || KISYU || '|' || KIMATU || '|' || KISYUM || '|' || PKISYU "
                     "|| '|' || PKIMATU || '|' || SIINLDAY || '|' || AICODE || '|' || "
                     "NENDOSU || '|' || STKBN FROM T_COMP_MAIN WHERE CID = '51'")),
                 QStringLiteral("O'Brien商事|オブライエン|03-1234-5678|1|0|2003/04/01|2004/03/31|2003/04|"
                                "2003年04月01日|2004年03月31日|2004/06/30|004|1|"));
        // Added at the end of the list without becoming current.
        QCOMPARE(menu_->cmbKaikeiData->count(), entries + 1);
        QCOMPARE(menu_->cmbKaikeiData->itemText(entries), QStringLiteral("O'Brien商事"));
        QCOMPARE(menu_->cmbKaikeiData->itemData(entries).toInt(), 51);
        QCOMPARE(TheSession().cid(), current);
        // The screen is ready for the next company; the dates stay.
        QVERIFY(s->txtKaisyaName->text().isEmpty());
        QVERIFY(s->txtKaisyaFurigana->text().isEmpty());
        QCOMPARE(s->txtKaikeiNendo->text(), QStringLiteral("1"));
        QVERIFY(s->optKojin->isChecked());
        QCOMPARE(s->captionOf(s->txtKaisyaName), QStringLiteral("屋号又は氏名"));

        // The next company takes the next free id, also past ids taken since.
        QVERIFY(InsertCompany(CurrentLedgerContext(), [] {
            CompanyRecord r = company51();
            r.cid = QStringLiteral("52");
            return r;
        }()));
        // No date is typed here; the dates kept from before are used. The form was reset to
        // individual, so GKBN is 0.
        convert(s->txtKaisyaName, QStringLiteral("こじん"), QStringLiteral("個人商店"));
        s->cmdTouroku->click();
        QCOMPARE(
            scalarText(QStringLiteral("SELECT COMPANY || '|' || GKBN FROM T_COMP_MAIN WHERE CID = '53'")),
            QStringLiteral("個人商店|0"));
        QCOMPARE(menu_->cmbKaikeiData->itemData(entries + 1).toInt(), 53);

        // Closing returns to the main menu's place: the opener.
        s->cmdBack->click();
        QVERIFY(opener_->isVisible());
        QVERIFY(settings_->isHidden());
        QCOMPARE(menu_->cmbKaikeiData->count(), entries + 2);
    }

    // At 99 companies the screen opens locked: only the kind of company and
    // the buttons stay usable.
    void companyLimit() {
        // Inserting ids 51 to 99 adds 49 companies; with the shipped rows the table then holds 99,
        // as the final count checks.
        for (int id = 51; id <= 99; ++id) {
            CompanyRecord r = company51();
            r.cid = QString::number(id);
            QVERIFY(InsertCompany(CurrentLedgerContext(), r));
        }
        // The box is set up before opening, so it records the limit message shown while the screen
        // opens.
        ScriptedMsgBox box;
        InpKaisyaJoho* s = open(QStringLiteral("MainMenu"));
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text,
                 QStringLiteral("会社情報の登録数は99個までです。これ以上は登録できません。"));
        for (QWidget* w : std::initializer_list<QWidget*>{s->txtKaisyaName, s->txtKaisyaFurigana, s->txtYubin,
                                                          s->txtTel, s->txtDaihyoName, s->Frame4}) {
            QVERIFY(!w->isEnabled());
        }
        QVERIFY(!s->txtKisyubi->isEnabled());  // inside Frame4
        QVERIFY(s->optHojin->isEnabled());
        // Focus lands on the back button because the fields are disabled.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s->cmdBack));
        // Choosing corporation still enables register, but the empty, disabled name fails the
        // check and the count stays 99.
        s->optHojin->click();
        QVERIFY(s->cmdTouroku->isEnabled());
        s->cmdTouroku->click();
        QCOMPARE(box.last().text, QStringLiteral("会社名が入力されていません。"));
        QCOMPARE(scalarText(QStringLiteral("SELECT count(*) FROM T_COMP_MAIN")), QStringLiteral("99"));
    }

    // ---- update and leaving edit mode

    void updateTelephoneKeepsTheDays() {
        QVERIFY(InsertCompany(CurrentLedgerContext(), company51()));
        startMenu();
        selectInMenu(51);
        // A voucher with a zero balance is added; the test shows it survives an update that leaves
        // the period alone.
        addVoucher(QStringLiteral("51"), QStringLiteral("00001"), 0);
        InpKaisyaJoho* s = open(QStringLiteral("SyokiSetMenu"));
        s->txtTel->setFocus();
        // Select all makes the typed number replace the telephone. The name is not cleared, so "新"
        // is appended to it.
        s->txtTel->selectAll();
        QTest::keyClicks(s->txtTel, QStringLiteral("06-9999-0000"));
        convert(s->txtKaisyaName, QStringLiteral("しん"), QStringLiteral("新"));
        ScriptedMsgBox box;
        s->cmdTouroku->click();
        QCOMPARE(box.count(), 0);
        // Both changed columns are written by register.
        QCOMPARE(scalarText(QStringLiteral("SELECT TEL || '|' || COMPANY FROM T_COMP_MAIN WHERE CID = '51'")),
                 QStringLiteral("06-9999-0000|株式会社テスト新"));
        // The list and the settings menu's caption follow at once; the
        // current-company copy when the screen closes.
        QCOMPARE(menu_->cmbKaikeiData->currentText(), QStringLiteral("株式会社テスト新"));
        QCOMPARE(settings_->windowTitle(), QStringLiteral("初期設定 - 株式会社テスト新"));
        // After an update the register button stays enabled.
        QVERIFY(s->cmdTouroku->isEnabled());
        // WK_COMPANY holds the current company's copy and still has the old telephone until the
        // screen closes.
        QCOMPARE(scalarText(QStringLiteral("SELECT TEL FROM WK_COMPANY")), QStringLiteral("03-1111-2222"));

        s->cmdBack->click();
        QCOMPARE(box.count(), 0);
        QCOMPARE(scalarText(QStringLiteral("SELECT TEL FROM WK_COMPANY")), QStringLiteral("06-9999-0000"));
        // The period was not moved, so the company's voucher is kept.
        QCOMPARE(count(QStringLiteral("T_SIWAKE"), QStringLiteral("51")), 1);
        QVERIFY(settings_->isVisible());
        QVERIFY(opener_->isHidden());
        QCOMPARE(TheSession().companyName(), QStringLiteral("株式会社テスト新"));
    }

    void movedStartDeletesTheDaysOnClosing() {
        QVERIFY(InsertCompany(CurrentLedgerContext(), company51()));
        startMenu();
        selectInMenu(51);
        // A zero-balance voucher leaves the period unlocked, and a detail row is attached to it so
        // its deletion can be checked too.
        addVoucher(QStringLiteral("51"), QStringLiteral("00001"), 0);
        QVERIFY(
            gcnKaikei->exec(QStringLiteral("INSERT INTO T_SI_MEISAI (DENCODE, DENMENO, CID, KRKIN) "
                                           "VALUES ('00001', '001', '51', 50000)")));
        InpKaisyaJoho* s = open(QStringLiteral("SyokiSetMenu"));
        QVERIFY(s->txtKisyubi->isEnabled());
        ScriptedMsgBox box;
        // Moving the start to 2003/07/01 links the closing date to 2004/06/30.
        typeDate(s->txtKisyubi, QStringLiteral("20030701"), s->txtKaisyaName);
        QCOMPARE(s->txtKimatubi->text(), QStringLiteral("2004/06/30"));
        s->cmdTouroku->click();
        QCOMPARE(count(QStringLiteral("T_SIWAKE"), QStringLiteral("51")), 1);  // until the screen closes
        s->cmdBack->click();
        // Closing deletes the company's vouchers and their detail rows, because the start date
        // moved.
        QCOMPARE(count(QStringLiteral("T_SIWAKE"), QStringLiteral("51")), 0);
        QCOMPARE(count(QStringLiteral("T_SI_MEISAI"), QStringLiteral("51")), 0);
        // The current-company copy takes the new period, and the day-input table starts from the
        // new start month.
        QCOMPARE(scalarText(QStringLiteral("SELECT KISYU || '-' || KIMATU FROM WK_COMPANY")),
                 QStringLiteral("2003/07/01-2004/06/30"));
        QCOMPARE(scalarText(QStringLiteral("SELECT min(INYM) FROM T_DAY_INPUT WHERE CID = '51'")),
                 QStringLiteral("2003/07"));
        // The fiscal-year count of 12 stored in company51 shows in the session as "第 12 期".
        QCOMPARE(TheSession().nendo(), QStringLiteral("第 12 期"));
    }

    // ---- deletion

    void householdBookCannotBeDeleted() {
        startMenu();
        // Company 01 is current after the menu starts without a selection, and it is the one that
        // cannot be deleted.
        QCOMPARE(TheSession().cid(), QStringLiteral("01"));
        InpKaisyaJoho* s = open(QStringLiteral("SyokiSetMenu"));
        ScriptedMsgBox box;
        s->cmdDelete->click();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text, QStringLiteral("家計簿は削除できません"));
        // The refusal leaves its row in place.
        QCOMPARE(count(QStringLiteral("T_COMP_MAIN"), QStringLiteral("01")), 1);
    }

    void deleteAsksFirst() {
        QVERIFY(InsertCompany(CurrentLedgerContext(), company51()));
        startMenu();
        selectInMenu(51);
        InpKaisyaJoho* s = open(QStringLiteral("SyokiSetMenu"));
        ScriptedMsgBox box;
        // The scripted box answers Cancel to the question, so nothing may be deleted and the
        // company stays current.
        box.answer(platform::vbCancel);
        s->cmdDelete->click();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text, QStringLiteral("会社情報を削除し、編集を終了します。よろしいですか？"));
        QCOMPARE(box.last().icon, MsgIcon::Question);
        QCOMPARE(box.last().buttons, platform::MsgButtons::OkCancel);
        QCOMPARE(box.last().defaultButton, 2);
        QCOMPARE(count(QStringLiteral("T_COMP_MAIN"), QStringLiteral("51")), 1);
        QCOMPARE(TheSession().cid(), QStringLiteral("51"));
    }

    // Deleting switches to the first company. With its period set up the
    // screen closes; a preset without a period stays on this screen (one
    // screen, not a second one from the switch) to have it set.
    void deleteSwitchesToTheFirstCompany_data() {
        QTest::addColumn<bool>("firstPeriodSet");
        QTest::newRow("first company set up") << true;
        QTest::newRow("first company without period") << false;
    }
    void deleteSwitchesToTheFirstCompany() {
        QFETCH(bool, firstPeriodSet);
        if (firstPeriodSet) {
            // Giving company 01 a period makes the switch after deletion close the screen; without
            // one, the screen stays to have it set.
            QVERIFY(gcnKaikei->exec(QStringLiteral(
                "UPDATE T_COMP_MAIN SET KISYU = '2003/01/01', KIMATU = '2003/12/31' WHERE CID = '01'")));
        }
        QVERIFY(InsertCompany(CurrentLedgerContext(), company51()));
        startMenu();
        selectInMenu(51);
        // The BT_SIWAKE and T_KESANSYO rows give the company data in more tables, so the deletion
        // is checked beyond the main table.
        addVoucher(QStringLiteral("51"), QStringLiteral("00001"), 500);  // locks the period
        QVERIFY(
            gcnKaikei->exec(QStringLiteral("INSERT INTO BT_SIWAKE (CID, DENCODE) VALUES ('51', '00001')")));
        QVERIFY(gcnKaikei->exec(QStringLiteral("INSERT INTO T_KESANSYO (CID) VALUES ('51')")));
        const int entries = menu_->cmbKaikeiData->count();
        // A QPointer, because closing after the switch may delete the screen.
        QPointer<InpKaisyaJoho> s = open(QStringLiteral("SyokiSetMenu"));
        QVERIFY(!s->txtKisyubi->isEnabled());

        ScriptedMsgBox box;
        s->cmdDelete->click();
        // Waiting once lets the queued steps after the deletion run.
        QTest::qWait(0);
        QCOMPARE(box.count(), 1);  // the question only
        // Every table listed by CompanyTables must have no row left for 51.
        for (const QString& table : CompanyTables())
            QVERIFY2(count(table, QStringLiteral("51")) == 0, qPrintable(table));
        QCOMPARE(menu_->cmbKaikeiData->count(), entries - 1);
        QCOMPARE(menu_->cmbKaikeiData->findData(51), -1);
        QCOMPARE(TheSession().cid(), QStringLiteral("01"));
        QCOMPARE(scalarText(QStringLiteral("SELECT CID FROM WK_COMPANY")), QStringLiteral("01"));
        // After the switch the settings caption names the household book, with no period part.
        QCOMPARE(settings_->windowTitle(), QStringLiteral("初期設定 - 家計簿"));

        // QTRY_VERIFY retries until its timeout while the screen closes or stays.
        QTRY_VERIFY(visibleScreens().size() == (firstPeriodSet ? 0 : 1));
        if (firstPeriodSet) {
            QVERIFY(s.isNull() || !s->isVisible());
            QVERIFY(settings_->isVisible());
        } else {
            // The same screen object stays and shows company 01 in edit mode, offering this year's
            // period from the fixed clock.
            QCOMPARE(visibleScreens().first(), s.data());
            QCOMPARE(s->txtKaisyaName->text(), QStringLiteral("家計簿"));
            QCOMPARE(s->txtKisyubi->text(), QStringLiteral("2003/01/01"));
            // The household book has no days: its period can be set.
            QVERIFY(s->txtKisyubi->isEnabled());
            QVERIFY(!s->isNewMode());
            QVERIFY(settings_->isHidden());
            QVERIFY(menu_->isHidden());
        }
    }

    void failedDeleteChangesNothing() {
        QVERIFY(InsertCompany(CurrentLedgerContext(), company51()));
        startMenu();
        selectInMenu(51);
        const int entries = menu_->cmbKaikeiData->count();
        // A temporary trigger aborts any delete on T_TUKISIME, so deleting the company fails
        // partway. It exists only on this connection.
        QVERIFY(
            gcnKaikei->exec(QStringLiteral("CREATE TEMP TRIGGER forced BEFORE DELETE ON T_TUKISIME BEGIN "
                                           "SELECT RAISE(ABORT, 'forced'); END")));
        InpKaisyaJoho* s = open(QStringLiteral("SyokiSetMenu"));
        ScriptedMsgBox box;
        s->cmdDelete->click();
        // Two messages appear: the question, answered with the scripted default, and the database
        // error naming cmdDelete_Click.
        QCOMPARE(box.count(), 2);
        QCOMPARE(box.last().text,
                 QStringLiteral("データベースのアクセス中にエラーが発生しました(cmdDelete_Click)。"));
        // Nothing is removed and no transaction is left open. The list, the session and the
        // current-company copy stay on 51, and the screen stays open.
        QCOMPARE(count(QStringLiteral("T_COMP_MAIN"), QStringLiteral("51")), 1);
        QCOMPARE(scalarText(QStringLiteral("SELECT CID FROM WK_COMPANY")), QStringLiteral("51"));
        QVERIFY(!gcnKaikei->inTransaction());
        QCOMPARE(menu_->cmbKaikeiData->count(), entries);
        QCOMPARE(TheSession().cid(), QStringLiteral("51"));
        QVERIFY(s->isVisible());
    }

    // ---- where the screen returns

    void editModeReturnsToTheSettingsMenu() {
        // Opened by the company switch: the settings menu is shown, not the opener.
        QVERIFY(testenv::MakeCompanyCurrent(QStringLiteral("02")));
        InpKaisyaJoho* s = open(QStringLiteral("SyokiSetMenu"));
        s->cmdBack->click();
        QVERIFY(settings_->isVisible());
        QVERIFY(opener_->isHidden());
    }

    // Opened by the settings menu's button, without a provider installed: the
    // menu that opened it gets the new name in its caption and is shown again.
    void fromTheSettingsMenuAndBack() {
        // With no provider installed, the screen has to return to the settings menu that actually
        // opened it.
        SetSettingsMenuProvider({});
        QVERIFY(InsertCompany(CurrentLedgerContext(), company51()));
        startMenu();
        selectInMenu(51);
        QPointer<SyokiSetMenu> menu = new SyokiSetMenu;
        // The settings menu is shown from the opener, and its caption carries the fiscal-year
        // count.
        menu->showFrom(opener_);
        QCOMPARE(menu->windowTitle(), QStringLiteral("初期設定 - 株式会社テスト - 第 12 期"));
        menu->cmdKaisyaJoho->click();
        // The button may open the screen through a queued step, so one wait lets it appear.
        QTest::qWait(0);
        QCOMPARE(visibleScreens().size(), 1);
        InpKaisyaJoho* s = visibleScreens().first();
        QVERIFY(!s->isNewMode());
        QVERIFY(menu->isHidden());
        // The name is not cleared, so "二" is appended; after registering, the menu's caption
        // becomes the new name with no period part.
        convert(s->txtKaisyaName, QStringLiteral("に"), QStringLiteral("二"));
        ScriptedMsgBox box;
        s->cmdTouroku->click();
        QCOMPARE(box.count(), 0);
        QCOMPARE(menu->windowTitle(), QStringLiteral("初期設定 - 株式会社テスト二"));
        s->cmdBack->click();
        QVERIFY(menu->isVisible());
        QVERIFY(opener_->isHidden());
    }

    // A company registered on the screen is chosen in the main menu, opened in
    // the daily entry, and a day is registered for it.
    void newCompanyTakesItsFirstDay() {
        startMenu();
        InpKaisyaJoho* s = open(QStringLiteral("MainMenu"));
        ScriptedMsgBox box;
        // A name and a start date of 2003/04/01 are enough to register company 51.
        convert(s->txtKaisyaName, QStringLiteral("はじめてしょうてん"), QStringLiteral("はじめて商店"));
        typeDate(s->txtKisyubi, QStringLiteral("20030401"), s->txtKaisyaName);
        s->cmdTouroku->click();
        QCOMPARE(count(QStringLiteral("T_COMP_MAIN"), QStringLiteral("51")), 1);
        s->cmdBack->click();

        const int entry = menu_->cmbKaikeiData->findData(51);
        QVERIFY(entry >= 0);
        // Choosing the entry in the combo switches the session to 51, and the fiscal year shows as
        // 平成15年度.
        menu_->cmbKaikeiData->setCurrentIndex(entry);
        QCOMPARE(TheSession().cid(), QStringLiteral("51"));
        QCOMPARE(TheSession().nendo(), QStringLiteral("平成15年度"));
        QVERIFY(visibleScreens().isEmpty());  // a user company goes straight on

        // Opened as the main menu's entry button opens it.
        box.clear();
        gstrCallForm = QStringLiteral("MainMenu");
        // The voucher range comes from the new company's vouchers; an empty result means there are
        // none.
        const std::optional<VoucherRange> range = GetMinMaxSiwakeDenCode(CurrentLedgerContext());
        QVERIFY(range);
        // The daily entry is built with the caller name, a flag and the voucher range, as the main
        // menu's entry button builds it.
        QPointer<InpKantanSiwake> day =
            new InpKantanSiwake(DailyEntryContext{QStringLiteral("MainMenu"), true, *range});
        day->showFrom(opener_);
        QTest::qWait(0);
        QVERIFY2(day && day->isVisible(), qPrintable(box.count() ? box.last().text : QString()));
        // The processing date is today from the fixed clock.
        QCOMPARE(day->txtSyoriNen->text(), QStringLiteral("2003/05/10"));
        // Opening the daily entry leaves one voucher per day from 2003/04/01 to 2003/05/10, which
        // is 40.
        QCOMPARE(count(QStringLiteral("T_SIWAKE"), QStringLiteral("51")), 40);  // 2003/04/01 to today

        day->activateWindow();
        // The window must be active before the grid can take keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(day));
        day->spdSS1->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        day->spdSS1->setActiveCell(1, 2);
        // Each digit goes to whatever widget holds focus after the cell is activated, and Tab then
        // ends the cell's edit.
        for (QChar c : QStringLiteral("5000")) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Registering writes today's day balance as the raw value of 5000 yen, and also adds
        // detail rows and T_DAY_TORAN rows.
        day->cmdTouroku->click();
        QCOMPARE(box.last().text, QStringLiteral("データが正しく登録されました。"));
        QCOMPARE(scalarText(QStringLiteral(
                     "SELECT DAYZAN FROM T_SIWAKE WHERE CID = '51' AND DENDAY = '2003/05/10'")),
                 QString::number(Currency::fromYen(5000).raw()));
        QVERIFY(count(QStringLiteral("T_SI_MEISAI"), QStringLiteral("51")) > 0);
        QVERIFY(count(QStringLiteral("T_DAY_TORAN"), QStringLiteral("51")) > 0);
    }

    void failedLoadClosesAtOnce() {
        QVERIFY(testenv::MakeCompanyCurrent(QStringLiteral("02")));
        // Renaming T_SIWAKE makes loading the screen fail at its voucher query.
        QVERIFY(gcnKaikei->exec(QStringLiteral("ALTER TABLE T_SIWAKE RENAME TO T_SIWAKE_GONE")));
        ScriptedMsgBox box;
        gstrCallForm = QStringLiteral("SyokiSetMenu");
        // The screen is built without a mode, and gstrCallForm alone names its caller.
        QPointer<InpKaisyaJoho> s = new InpKaisyaJoho;
        s->showFrom(opener_);
        QTRY_VERIFY(s.isNull() || !s->isVisible());
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.last().text,
                 QStringLiteral("T_SIWAKEデータのアクセス中にエラーが発生しました(Form_Load)。"));
        QVERIFY(settings_->isVisible());
    }

private:
    // gstrCallForm is set before the screen is constructed, and the caller's name also chooses the
    // mode: "MainMenu" gives new companies, anything else the current company.
    InpKaisyaJoho* open(const QString& callForm) {
        gstrCallForm = callForm;
        auto* s =
            new InpKaisyaJoho(callForm == QLatin1String("MainMenu") ? CompanyScreenMode::NewCompanies
                                                                    : CompanyScreenMode::CurrentCompany);
        s->showFrom(opener_);
        s->activateWindow();
        // QVERIFY returns from the function it is in, so it sits in a lambda. A failure is still
        // recorded while open goes on to return the screen.
        [&] { QVERIFY(QTest::qWaitForWindowActive(s)); }();
        QTest::qWait(0);  // the queued activation
        return s;
    }

    // Tests that check the company list, a selection, or the screen's updates to the menu start
    // the main menu first and load its list.
    void startMenu() {
        menu_ = new MainMenu;
        QVERIFY(menu_->set_company_list());
    }

    void selectInMenu(int cid) {
        // findData looks up the company's id stored as item data. Comparing as numbers lets "01"
        // match 1.
        menu_->cmbKaikeiData->setCurrentIndex(menu_->cmbKaikeiData->findData(cid));
        QCOMPARE(TheSession().cid().toInt(), cid);
    }

    // The voucher is dated 2003/04/01 with DENNO equal to DENCODE, a zero previous balance, and
    // the given day balance as a Currency. A non-zero balance locks the period.
    void addVoucher(const QString& cid, const QString& dencode, qint64 balance) {
        QVERIFY(gcnKaikei->exec(
            QStringLiteral("INSERT INTO T_SIWAKE (CID, DENCODE, DENNO, DENDAY, YDAYZAN, DAYZAN) "
                           "VALUES (?, ?, ?, '2003/04/01', 0, ?)"),
            {cid, dencode, dencode, QVariant::fromValue(Currency::fromYen(balance))}));
    }

    std::unique_ptr<platform::FixedClock> clock_;
    std::unique_ptr<testenv::ShippedDb> db_;
    // QPointers become null when the code under test deletes the windows, so cleanup deletes only
    // what still exists.
    QPointer<MainMenu> menu_;
    QPointer<QWidget> opener_;
    QPointer<QWidget> settings_;
};

// QTEST_MAIN creates the application and runs every private slot in order, with init and cleanup
// around each test. The moc include is needed because the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestKaisyaJoho)
#include "tst_kaisyajoho.moc"
