/*
 * Runs the year-end screen. The constructor only builds and wires the widgets, and Form_Load reads
 * the exchange-rate switch, enables the year buttons from TheSession().nowYear() and ends with
 * form_init. form_init reads the stored period into the mstr fields, the next-first-day label, the
 * session's fiscal label and both captions. Execute reads the rate switch again, requires a
 * non-zero rate when the box is shown, asks two questions and calls CloseFiscalYear; it then runs
 * form_init and picks its closing message from failedStep. The data initialisation uses the months
 * that form_init stored, and the previous-year and current-year switches update the session and
 * then run form_init and setYearButtons.
 */
#include "gui/yearend/runNenjiUpdate.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/outcomeboxes.h"
#include "gui/common/screenparts.h"
#include "kernel/dberror.h"
#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/context.h"
#include "ledger/core/period.h"
#include "ledger/yearend/previousyear.h"
#include "ledger/yearend/yearclose.h"
#include "platform/currency.h"
#include "platform/hourglass.h"
#include "platform/imnumber.h"
#include "platform/msgbox.h"

using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

const QString kCaption = QStringLiteral("年次更新");

}  // namespace

runNenjiUpdate::runNenjiUpdate(QWidget* parent) : platform::Form(parent) {
    // Enter walks the controls as Tab does, on a button too.
    setEnterMovesOn(true);
    setObjectName(QStringLiteral("runNenjiUpdate"));
    setWindowTitle(kCaption);

    Label1 = TitleLabel(QStringLiteral("年 次 更 新"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblReadMe = new QLabel(this);
    lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
    lblReadMe->setWordWrap(true);

    Label4 = new QLabel(QStringLiteral("次年度の期首日"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    lblKisyubi = new QLabel(this);
    lblKisyubi->setObjectName(QStringLiteral("lblKisyubi"));
    lblKisyubi->setFrameShape(QFrame::Panel);
    lblKisyubi->setFrameShadow(QFrame::Sunken);
    // The period label is wide enough for a "0000/00/00" date plus 16 pixels of frame and padding.
    lblKisyubi->setMinimumWidth(lblKisyubi->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + 16);
    Label4->setBuddy(lblKisyubi);

    txtRate = new platform::ImNumber(this);
    txtRate->setObjectName(QStringLiteral("txtRate"));
    // The rate accepts values from Currency() up to 9999.9999 with four decimals; it starts at
    // Currency(), so an untouched box counts as zero in cmdJikkou_Click.
    txtRate->setFormat({Currency(), Currency::fromText(QStringLiteral("9999.9999")), 4, true});  // "#,###.0000"
    txtRate->setValue(Currency());
    txtRate->setMinimumWidth(txtRate->fontMetrics().horizontalAdvance(QStringLiteral("9,999.9999")) + 16);
    lblRate = new QLabel(QStringLiteral("期首日の為替レート"), this);
    lblRate->setBuddy(txtRate);

    lblMessage = new QLabel(QStringLiteral("更　新　中　！！"), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    QFont big = lblMessage->font();
    // The progress text is 1.4 times the label's font size, bold and dark red, so it stands out
    // while a long step runs.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    lblMessage->setFont(big);
    lblMessage->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblMessage->setAlignment(Qt::AlignCenter);

    cmdJikkou = NamedButton(this, "cmdJikkou", QStringLiteral("実行(S)"), QStringLiteral("年次更新を実行します。"));
    cmdSyokika = NamedButton(this, "cmdSyokika", QStringLiteral("データ初期化(F)"),
                             QStringLiteral("入力済みデータの初期化を行います。"));
    cmdPerYear = NamedButton(this, "cmdPerYear", QStringLiteral("前年度へ(P)"), QStringLiteral("前年度へ戻ります。"));
    cmdNowYear = NamedButton(this, "cmdNowYear", QStringLiteral("本年度へ(N)"), QStringLiteral("本年度へ戻ります。"));
    cmdBack = NamedButton(this, "cmdBack", QStringLiteral("もどる(X)"), QStringLiteral("前の画面へ戻ります。"));
    cmdQuestion = NamedButton(this, "cmdQuestion", QStringLiteral("？"), QStringLiteral("ヘルプを表示します。"));
    cmdQuestion->setAccessibleName(QStringLiteral("ヘルプ"));
    cmdQuestion->setMaximumWidth(cmdQuestion->fontMetrics().horizontalAdvance(QStringLiteral("？")) * 3 + 12);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(10);
    fields->addWidget(Label4, 0, 0);
    fields->addWidget(lblKisyubi, 0, 1);
    fields->addWidget(lblRate, 1, 0);
    fields->addWidget(txtRate, 1, 1);
    fields->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdJikkou);
    buttons->addWidget(cmdSyokika);
    buttons->addWidget(cmdPerYear);
    buttons->addWidget(cmdNowYear);
    buttons->addStretch(1);
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdQuestion);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(Label1);
    layout->addWidget(lblReadMe);
    layout->addLayout(fields);
    layout->addWidget(lblMessage);
    layout->addLayout(buttons);

    KeepRoomWhenHidden(lblMessage);
    lblMessage->setVisible(false);

    // The chain starts at txtRate because the period box is a label and takes no focus.
    setTabOrder(txtRate, cmdJikkou);
    setTabOrder(cmdJikkou, cmdSyokika);
    setTabOrder(cmdSyokika, cmdPerYear);
    setTabOrder(cmdPerYear, cmdNowYear);
    setTabOrder(cmdNowYear, cmdBack);
    setTabOrder(cmdBack, cmdQuestion);

    connect(cmdJikkou, &QPushButton::clicked, this, &runNenjiUpdate::cmdJikkou_Click);
    connect(cmdSyokika, &QPushButton::clicked, this, &runNenjiUpdate::cmdSyokika_Click);
    connect(cmdPerYear, &QPushButton::clicked, this, &runNenjiUpdate::cmdPerYear_Click);
    connect(cmdNowYear, &QPushButton::clicked, this, &runNenjiUpdate::cmdNowYear_Click);
    connect(cmdBack, &QPushButton::clicked, this, &runNenjiUpdate::cmdBack_Click);
    connect(cmdQuestion, &QPushButton::clicked, this, &runNenjiUpdate::cmdQuestion_Click);
}

// With asksRate false only the backup reminder is returned; with true a CR LF and the rate
// instruction follow it.
QString runNenjiUpdate::ReadMeText(bool asksRate) {
    QString text = QStringLiteral("本年度のデータバックアップが完了しているか確認して実行してください。");
    if (asksRate) text += QStringLiteral("\r\n次年度期首日の為替レートを入力した後、年次更新を行ってください。");
    return text;
}

void runNenjiUpdate::showRate(bool asksRate) {
    txtRate->setVisible(asksRate);
    lblRate->setVisible(asksRate);
    lblReadMe->setText(ReadMeText(asksRate));
}

void runNenjiUpdate::Form_Load() {
    // A failed read says so here; the update reads the switch again before
    // it asks anything.
    const Result<bool> asksRate = YearEndAsksRate(CurrentLedgerContext());
    ShowOutcome(asksRate.outcomes);
    // A failed read counts as "no rate": the box stays hidden here, and Execute reads the switch
    // again anyway.
    showRate(asksRate.ok() && *asksRate);

    cmdJikkou->setEnabled(TheSession().nowYear());
    cmdPerYear->setEnabled(TheSession().nowYear());
    cmdNowYear->setEnabled(!TheSession().nowYear());

    // mstrCaption is set before form_init, which composes the caption from it together with the
    // company name and fiscal label.
    mstrCaption = kCaption;
    setWindowTitle(platform::Form::caption(mstrCaption, TheSession().companyName()));
    adjustSize();
    resize(std::max(width(), 620), height());
    centre();
    setLoaded(true);
    // form_init runs after setLoaded(true) because an unreadable company row sets the loaded flag
    // back to false.
    form_init();
}

void runNenjiUpdate::form_init() {
    const YearEndPeriod p = ReadYearEndPeriod(CurrentLedgerContext());
    // On a read error the loaded flag is cleared and a warning is shown, and the fields, labels
    // and captions keep their previous contents.
    if (!p.ok) {
        setLoaded(false);
        MsgBox::show(gstrSoftName, QStringLiteral("WK_COMPANYマスタのアクセス中にエラーが発生しました(form_init)。"),
                     MsgIcon::Warning);
        return;
    }
    // When no period row is found, the mstr fields, the labels, the session and the captions are
    // all left as they were.
    if (!p.found) return;
    mstrKisyu = p.kisyu;
    mstrKimatu = p.kimatu;
    // The month forms are the first seven characters: "2024/04/01" gives "2024/04"; the data
    // initialisation takes them as its range.
    mstrKisyuYM = mstrKisyu.left(7);
    mstrKimatuYM = mstrKimatu.left(7);
    const QDate end = QDate::fromString(mstrKimatu, QStringLiteral("yyyy/MM/dd"));
    // The next first day is the day after the last day, so "2025/03/31" shows "2025/04/01"; a last
    // day that does not parse as yyyy/MM/dd leaves the label blank.
    lblKisyubi->setText(end.isValid() ? end.addDays(1).toString(QStringLiteral("yyyy/MM/dd")) : QString());
    // The session's fiscal label and period bounds follow the stored row, so TheSession().nendo()
    // is current before the captions below are composed from it.
    SwitchSession({.year = SessionYear{NendoLabel(p.gkbn, p.nendosu, p.kisyu), {p.kisyu, p.kimatu}}});

    const QString company = TheSession().companyName();
    setWindowTitle(platform::Form::caption(mstrCaption, company, TheSession().nendo()));
    if (opener()) opener()->setWindowTitle(platform::Form::caption(gstrSaveMenuCaption, company, TheSession().nendo()));
}

void runNenjiUpdate::cmdJikkou_Click() {
    // The rate box follows the switch as stored now: a failed read stops the
    // update with its message, nothing written.
    const Result<bool> asksRate = YearEndAsksRate(CurrentLedgerContext(), QStringLiteral("cmdJikkou_Click"));
    ShowOutcome(asksRate.outcomes);
    if (!asksRate) return;
    showRate(*asksRate);
    // isHidden reads the flag that showRate set, which does not depend on whether the window
    // itself is showing; a visible box holding zero stops Execute before either question.
    if (!txtRate->isHidden() && txtRate->valueOrZero().isZero()) {
        MsgBox::show(gstrSoftName, QStringLiteral("為替レートが入力されていません。"), MsgIcon::Warning);
        txtRate->setFocus();
        return;
    }
    if (MsgBox::show(gstrSoftName,
                     QStringLiteral("次年度への更新処理を行ないます。\r\n\r\n前年データのバックアップは取りましたか？"),
                     MsgIcon::Question, MsgButtons::YesNo, 1) != platform::vbYes)
        return;
    if (MsgBox::show(gstrSoftName, QStringLiteral("年次更新を開始します。よろしいですか?"), MsgIcon::Question,
                     MsgButtons::YesNo, 2) != platform::vbYes)
        return;

    // repaint draws the label before the long year close blocks the event loop.
    lblMessage->setText(QStringLiteral("年 度 更 新 中！！"));
    lblMessage->setVisible(true);
    platform::Hourglass busy;
    repaint();

    // A company without the exchange-rate switch gets the rate 0, as the
    // data initialisation writes.
    const double rate = txtRate->isHidden() ? 0.0 : txtRate->valueOrZero().toText().toDouble();
    const Result<YearCloseResult> closed = CloseFiscalYear(CurrentLedgerContext(), rate);
    ShowOutcome(closed.outcomes);
    const YearCloseResult& result = *closed;

    // The label and cursor are reset before form_init and the message boxes, so no box appears
    // over the progress text.
    lblMessage->setVisible(false);
    busy.restore();
    repaint();
    // The screen shows what is stored, whether the update went through or
    // was rolled back.
    form_init();
    // The rate's own message has been shown: nothing was changed.
    if (!result.ok && result.failedStep == QLatin1String("rate")) return;
    if (!result.ok && result.failedStep == QLatin1String("overflow")) {
        // A sum past what an amount holds: nothing was changed.
        MsgBox::show(gstrSoftName, CurrencyOverflow::message(), MsgIcon::Warning);
        return;
    }
    if (!result.ok) {
        const QString failure =
            QStringLiteral("マスタのアクセス中にエラーが発生しました(cmdJikkou_Click)。\r\n");
        // Another program writing: said plainly, as the compaction says it.
        MsgBox::show(gstrSoftName,
                     result.failedStep == QLatin1String("writer busy")
                         ? failure + WriterBusyText(QStringLiteral("年次更新"))
                         : failure + QStringLiteral("（") + YearCloseStepText(result.failedStep) +
                               QStringLiteral("）"),
                     MsgIcon::Warning);
        return;
    }
    // The success box comes after form_init, so the screen already shows the new period when the
    // user reads it.
    MsgBox::show(gstrSoftName, QStringLiteral("年次更新処理を終了しました。"), MsgIcon::Information);
    cmdBack->setFocus();
}

void runNenjiUpdate::cmdBack_Click() {
    unload();
}

void runNenjiUpdate::cmdQuestion_Click() {
    MsgBox::show(QStringLiteral("会計ソフト"),
                 QStringLiteral("実行ボタンを押下すると、次年度への年次繰越処理を行ないます。\r\n"
                                "データ初期化ボタンを押下すると、入力された全ての仕訳データの削除処理を行います。\r\n"
                                "前年度へボタンを押下すると、前年度に戻ってそのデータの編集が可能となります。\r\n"
                                "本年度へボタンを押下すると、前年度で変更されたデータが本年度に取り込み、"
                                "本年度データの編集が可能になります。\r\n"),
                 MsgIcon::Information);
}

// This enables the buttons the same way Form_Load does and also moves the focus to cmdBack.
void runNenjiUpdate::setYearButtons() {
    cmdJikkou->setEnabled(TheSession().nowYear());
    cmdPerYear->setEnabled(TheSession().nowYear());
    cmdNowYear->setEnabled(!TheSession().nowYear());
    cmdBack->setFocus();
}

// The second answer button is passed here as in the final Execute question, and anything but Yes
// leaves the data untouched.
void runNenjiUpdate::cmdSyokika_Click() {
    if (MsgBox::show(gstrSoftName,
                     QStringLiteral("データの初期化を行ないます。過去の伝票データは全てなくなりますがよろしいですか?"),
                     MsgIcon::Question, MsgButtons::YesNo, 2) != platform::vbYes)
        return;
    // The label shows the text it holds: its design text or the last one.
    lblMessage->setVisible(true);
    platform::Hourglass busy;
    repaint();
    // over hides the label, restores the cursor and repaints; it is handed to the engine call
    // instead of being run here after it.
    auto over = [&] {
        lblMessage->setVisible(false);
        busy.restore();
        repaint();
    };
    // The month range is the one form_init stored; if no period has ever been found, both strings
    // are still empty.
    const Result<Done> done = InitialiseCompanyData(CurrentLedgerContext(), mstrKisyuYM, mstrKimatuYM, over);
    ShowOutcome(done.outcomes);
    // The focus moves to cmdBack only on success; a failure shows its outcome and leaves the focus
    // where it was.
    if (done) cmdBack->setFocus();
}

void runNenjiUpdate::cmdPerYear_Click() {
    if (MsgBox::show(gstrSoftName, QStringLiteral("前年度に戻っても宜しいでしょうか？"), MsgIcon::Question,
                     MsgButtons::YesNo, 2) != platform::vbYes)
        return;
    lblMessage->setText(QStringLiteral("前年度データを取り込み中！！"));
    platform::Hourglass busy;
    BackupStatus status;
    // started shows the label again and progress repaints on each call, ignoring both counts, so
    // the label stays drawn while the backup runs.
    status.started = [this] {
        lblMessage->setVisible(true);
        repaint();
    };
    status.progress = [this](int, int) { repaint(); };
    lblMessage->setVisible(true);
    repaint();
    const Result<PreviousYearOpening> opening =
        OpenPreviousYear(CurrentLedgerContext(), TheSession().companyName(), status, [&] {
            lblMessage->setVisible(false);
            busy.restore();
            repaint();
        });
    ShowOutcome(opening.outcomes);
    // The session leaves the current year only when the engine reports Opened; any other result
    // keeps nowYear as it was.
    if (*opening == PreviousYearOpening::Opened) SwitchSession({.nowYear = false});
    // The loaded period, whether the previous year was opened or not.
    form_init();
    setYearButtons();
}

void runNenjiUpdate::cmdNowYear_Click() {
    // Unlike the previous-year switch, the return asks no question before it starts.
    platform::Hourglass busy;
    lblMessage->setText(QStringLiteral("本年度データを復元中！！"));
    lblMessage->setVisible(true);
    repaint();
    const Result<CurrentYearReturn> returned = ReturnToCurrentYear(CurrentLedgerContext(), [&] {
        lblMessage->setVisible(false);
        repaint();
        busy.restore();
    });
    ShowOutcome(returned.outcomes);
    const CurrentYearReturn& back = *returned;
    // The session takes both the company id and the year flag from the engine's result.
    SwitchSession({.cid = back.cid, .nowYear = back.nowYear});
    form_init();
    setYearButtons();
}
