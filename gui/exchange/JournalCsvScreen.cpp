/*
 * A single screen class serves both journal CSV export and import, and the mode fixed at
 * construction picks its texts, object names and the run that the start button performs. Form_Load
 * fills the month list from the ledger and leaves it unchosen. monthLabel then turns that state
 * into an empty label, which the header treats as all months. cmdStart_Click passes the label to
 * runExport or runImport. Each run wraps its long ledger call in the hourglass and the progress
 * label, then shows the call's outcomes.
 */
#include "gui/exchange/JournalCsvScreen.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "gui/common/folderchooser.h"
#include "gui/common/screenparts.h"
#include "kernel/globals.h"
#include "ledger/core/context.h"
#include "ledger/core/period.h"
#include "ledger/exchange/journalcsv.h"
#include "platform/hourglass.h"
#include "platform/msgbox.h"

using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;

// mode_ is set once here and never changes, so a screen is an exporter or an importer for its
// whole life. The object name takes the name of the matching subclass, runDataout or runDatain.
JournalCsvScreen::JournalCsvScreen(Mode mode, QWidget* parent) : platform::Form(parent), mode_(mode) {
    // Enter walks the controls as Tab does, on a button too.
    setEnterMovesOn(true);
    const bool out = mode == Mode::Export;
    caption_ = out ? QStringLiteral("仕訳データ抽出処理") : QStringLiteral("仕訳データ取込処理");
    setObjectName(out ? QStringLiteral("runDataout") : QStringLiteral("runDatain"));
    setWindowTitle(caption_);

    lbl1 = TitleLabel(caption_, this);
    lblReadMe = new QLabel(
        out ? QStringLiteral("仕訳データの抽出処理を行います。出力対象月を指定（指定しなければ全データを対象とする）し、開始ボタンを押下して下さい。")
            : QStringLiteral("仕訳データの取込処理を行います。取込対象月を指定（省略可）し、開始ボタンを押下して下さい。"),
        this);
    lblReadMe->setWordWrap(true);
    lbl4 = new QLabel(QStringLiteral("対　象　月"), this);
    cmbTuki = new QComboBox(this);
    cmbTuki->setObjectName(QStringLiteral("cmbTuki"));
    cmbTuki->setEditable(false);
    cmbTuki->setMinimumContentsLength(10);
    lbl4->setBuddy(cmbTuki);
    // The start button's object name also depends on the mode, cmdStart for export and cmdStr for
    // import, while the back button is cmdBack in both.
    cmdStart = NamedButton(this, out ? "cmdStart" : "cmdStr", QStringLiteral("開始処理(S)"),
                      out ? QStringLiteral("仕訳データの抽出を開始します。")
                          : QStringLiteral("仕訳データの取り込みを開始します。"));
    cmdBack = NamedButton(this, "cmdBack", QStringLiteral("もどる(X)"),
                     out ? QStringLiteral("前の画面へもどります。") : QStringLiteral("前の画面へ戻ります。"));
    lblMessage = ProgressLabel(
        out ? QStringLiteral("仕訳データ抽出処理中！！") : QStringLiteral("仕訳データ取込処理中！！"), this);

    auto* month = new QHBoxLayout;
    month->addWidget(lbl4);
    month->addWidget(cmbTuki, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdStart);
    buttons->addWidget(cmdBack);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(lbl1);
    layout->addWidget(lblReadMe);
    layout->addLayout(month);
    layout->addWidget(lblMessage);
    layout->addLayout(buttons);
    setTabOrder(cmbTuki, cmdStart);
    setTabOrder(cmdStart, cmdBack);

    connect(cmdStart, &QPushButton::clicked, this, &JournalCsvScreen::cmdStart_Click);
    connect(cmdBack, &QPushButton::clicked, this, &JournalCsvScreen::cmdBack_Click);
    // The S and X keys named in the button captions call the same slots as the clicks.
    setLetterKey(QLatin1Char('S'), [this] { cmdStart_Click(); });
    setLetterKey(QLatin1Char('X'), [this] { cmdBack_Click(); });
}

// An unchosen list (index -1, as Form_Load leaves it) gives an empty label rather than whatever
// text the combo holds.
QString JournalCsvScreen::monthLabel() const {
    return cmbTuki->currentIndex() < 0 ? QString() : cmbTuki->currentText();
}

// The width is at least 520, and the caption adds the session's company name and year.
void JournalCsvScreen::Form_Load() {
    adjustSize();
    resize(std::max(width(), 520), height());
    centre();
    setWindowTitle(platform::Form::caption(caption_, TheSession().companyName(), TheSession().nendo()));
    // The screen is marked loaded before the ledger read and unmarked again if the read fails. In
    // that case the month list stays empty after the clear.
    setLoaded(true);
    cmbTuki->clear();
    const std::optional<QStringList> labels = JournalCsvMonthLabels(CurrentLedgerContext());
    if (!labels) {
        MsgBox::show(gstrSoftName, QStringLiteral("T_DAY_INPUTマスタのアクセス中にエラーが発生しました(FormInit)。"),
                     MsgIcon::Warning);
        setLoaded(false);
        return;
    }
    cmbTuki->addItems(*labels);
    // The list starts with no month chosen, so pressing start without a choice works on all
    // months.
    cmbTuki->setCurrentIndex(-1);
}

// The label is repainted at once rather than on a queued update, so it shows while the following
// long call runs on this thread.
void JournalCsvScreen::busy(bool on) {
    lblMessage->setVisible(on);
    repaint();
}

// Focus moves to the back button after either run, whether it succeeded, failed or was cancelled.
void JournalCsvScreen::cmdStart_Click() {
    if (mode_ == Mode::Export)
        runExport();
    else
        runImport();
    cmdBack->setFocus();
}

void JournalCsvScreen::runExport() {
    const QString label = monthLabel();
    const LedgerContext ctx = CurrentLedgerContext();
    // Nothing to export is said at once, before any question or folder choice.
    const Result<Done> check = CheckJournalCsvExport(ctx, label);
    ShowOutcome(check.outcomes);
    if (!check) return;
    // With a month chosen, the question joins the company name and the label with an ideographic
    // space.
    const QString question =
        label.isEmpty()
            ? TheSession().companyName() + QStringLiteral("の抽出処理を開始します。よろしいですか?")
            : TheSession().companyName() + QChar(0x3000) + label + QStringLiteral("度の抽出処理を開始します。よろしいですか?");
    if (MsgBox::show(gstrSoftName, question, MsgIcon::Question, MsgButtons::YesNo, 2) != platform::vbYes) return;
    // Cancelling the folder chooser leaves without writing anything.
    const FolderChoice choice = ChooseFolder(this, CsvFilePattern());
    if (!choice.ok) return;
    platform::Hourglass wait;
    busy(true);
    ShowOutcome(ExportJournalCsv(ctx, choice.folder, label).outcomes);
    wait.restore();
    busy(false);
}

void JournalCsvScreen::runImport() {
    const QString label = monthLabel();
    const LedgerContext ctx = CurrentLedgerContext();
    MsgBox::show(gstrSoftName, QStringLiteral("取込しようとするデータが入っているドライブとフォルダを選択して下さい。"),
                 MsgIcon::Warning);
    // The chooser's pattern is built from the session's company id and the month label, so it
    // looks only for that company's files for that month.
    const FolderChoice choice = ChooseFolder(this, JournalImportPattern(TheSession().cid(), label));
    if (!choice.ok) return;
    // Exactly two matching files are required: zero, one or three or more all stop the import
    // here.
    if (choice.fileCount != 2) {
        MsgBox::show(gstrSoftName, QStringLiteral("データが見つかりませんので、取込処理を中止します。"), MsgIcon::Warning);
        return;
    }
    // A month's import replaces the lines stored for that month, those typed
    // after its export too: said with their number, and asked, first.
    if (!label.isEmpty()) {
        // An empty result means the ledger could not be read, and the import stops before any
        // question or change.
        const std::optional<qint64> replaced = CountJournalCsvReplaced(ctx, label);
        if (!replaced) {
            MsgBox::show(gstrSoftName, QStringLiteral("T_SI_MEISAIマスタのアクセス中にエラーが発生しました(cmdStr_Click)。"),
                         MsgIcon::Warning);
            return;
        }
        // The question comes only when there are lines to replace; a count of zero goes straight
        // on to the import.
        if (*replaced > 0 &&
            MsgBox::show(gstrSoftName,
                         label + QStringLiteral("の登録済みの仕訳%1件は、取り込むデータの仕訳に置き換わります。\n"
                                                "取込処理を開始してもよろしいですか?")
                                     .arg(*replaced),
                         MsgIcon::Question, MsgButtons::YesNo, 2) != platform::vbYes)
            return;
    }
    platform::Hourglass wait;
    busy(true);
    const Result<LoadedYear> result = ImportJournalCsv(ctx, choice.folder, label);
    // The closing message comes once the session shows the replaced lines.
    if (result) SwitchSession({.year = result->year});
    ShowOutcome(result.outcomes);
    wait.restore();
    busy(false);
}

// Closes the screen whether or not a run took place.
void JournalCsvScreen::cmdBack_Click() {
    unload();
}
