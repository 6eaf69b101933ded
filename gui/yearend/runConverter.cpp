/*
 * Runs the data-converter screen, which exports the current company's data as a conversion set
 * into a chosen folder and imports such a set back into the company. The constructor builds the
 * widgets and wires both the buttons and the letter keys to the same slots, and Form_Load fills
 * the read-me text, sizes the window and sets the caption. Both actions ask for a folder with
 * ChooseFolder and run the engine call under an hourglass while busy() shows lblMessage. They then
 * show the engine's outcomes and call done(). Only a successful import switches the session, after
 * which recomposeCaptions rebuilds this screen's and the opener's captions from the new fiscal
 * label.
 */
#include "gui/yearend/runConverter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "gui/common/folderchooser.h"
#include "gui/common/screenparts.h"
#include "kernel/globals.h"
#include "ledger/core/context.h"
#include "ledger/core/period.h"
#include "ledger/core/yearstate.h"
#include "ledger/yearend/editionconversion.h"
#include "platform/hourglass.h"
#include "platform/msgbox.h"

using platform::MsgBox;
using platform::MsgIcon;

namespace {

const QString kConverterDesignCaption = QStringLiteral("データコンバーター処理");
// An import is refused unless the chosen folder's file count, as ChooseFolder reports it for the
// backup pattern, is exactly this number; 22 or 24 files stop it with the "data not found"
// warning.
constexpr int kSetFileCount = 23;

}  // namespace

// designCaption_ keeps the bare design caption so that Form_Load and recomposeCaptions can compose
// the title again with the company name and fiscal label.
runConverter::runConverter(QWidget* parent) : platform::Form(parent), designCaption_(kConverterDesignCaption) {
    // Enter walks the controls as Tab does, on a button too.
    setEnterMovesOn(true);
    setObjectName(QStringLiteral("runConverter"));
    setWindowTitle(kConverterDesignCaption);

    Label1 = TitleLabel(kConverterDesignCaption, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblReadMe = new QLabel(this);
    lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
    lblReadMe->setWordWrap(true);
    // lblMessage starts with its design text; busy() replaces that text and shows the label, and
    // done() hides it.
    lblMessage = ProgressLabel(QStringLiteral("データコンバーター処理中！！"), this);

    Frame5 = new QGroupBox(QStringLiteral("インポートする際に摘要を日本語に変換"), this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    optYes = new QRadioButton(QStringLiteral("する"), Frame5);
    optYes->setObjectName(QStringLiteral("optYes"));
    optNo = new QRadioButton(QStringLiteral("しない"), Frame5);
    optNo->setObjectName(QStringLiteral("optNo"));
    // Description conversion is on by default; optYes->isChecked() is passed to
    // ImportConversionSet as its third argument, so picking しない imports the descriptions as they
    // are.
    optYes->setChecked(true);
    auto* options = new QHBoxLayout(Frame5);
    options->addWidget(optYes);
    options->addWidget(optNo);
    options->addStretch(1);

    cmdBackUp = NamedButton(this, "cmdBackUp", QStringLiteral("中国語版へ(C)"),
                            QStringLiteral("入力したデータを中国語版に変換するためにエクスポートします。"));
    cmdConverter = NamedButton(this, "cmdConverter", QStringLiteral("日本語版へ(J)"),
                               QStringLiteral("中国語版会計データを日本語版にインポートします。"));
    cmdBack =
        NamedButton(this, "cmdBack", QStringLiteral("もどる(X)"), QStringLiteral("前の画面に戻ります。"));
    cmdQuestion = NamedButton(this, "cmdQuestion", QString(), QStringLiteral("ヘルプを表示します。"));
    cmdQuestion->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    cmdQuestion->setAccessibleName(QStringLiteral("ヘルプ"));
    // The help button is left out so that it stays at its icon's size.
    for (QPushButton* b : {cmdBackUp, cmdConverter, cmdBack}) b->setMinimumHeight(32);

    auto* actions = new QHBoxLayout;
    actions->addWidget(cmdBackUp);
    actions->addWidget(cmdConverter);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cmdQuestion);
    bottom->addStretch(1);
    bottom->addWidget(cmdBack);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(Label1);
    layout->addWidget(lblReadMe);
    layout->addWidget(Frame5);
    layout->addLayout(actions);
    layout->addWidget(lblMessage);
    layout->addLayout(bottom);
    // With setEnterMovesOn, Enter follows this same chain: the two options, export, import, back
    // and help.
    setTabOrder(optYes, optNo);
    setTabOrder(optNo, cmdBackUp);
    setTabOrder(cmdBackUp, cmdConverter);
    setTabOrder(cmdConverter, cmdBack);
    setTabOrder(cmdBack, cmdQuestion);

    connect(cmdBackUp, &QPushButton::clicked, this, &runConverter::cmdBackUp_Click);
    connect(cmdConverter, &QPushButton::clicked, this, &runConverter::cmdConverter_Click);
    connect(cmdBack, &QPushButton::clicked, this, &runConverter::cmdBack_Click);
    connect(cmdQuestion, &QPushButton::clicked, this, &runConverter::cmdQuestion_Click);
    // The letters call the slots directly, so a key press does exactly what the matching button's
    // click does.
    setLetterKey(QLatin1Char('C'), [this] { cmdBackUp_Click(); });
    setLetterKey(QLatin1Char('J'), [this] { cmdConverter_Click(); });
    setLetterKey(QLatin1Char('X'), [this] { cmdBack_Click(); });
}

QString runConverter::HelpText() {
    return QStringLiteral(
        "中国語版へボタンを押下すると、入力したデータを中国語版会計ソフト用にバックアップ処理を行います。\r\n"
        "日本語版へボタンを押下すると、中国語版会計ソフトで作成したデータが変換された後、"
        "このソフトに取り込みます。\r\n");
}

void runConverter::Form_Load() {
    lblReadMe->setText(
        QStringLiteral("入力したデータを中国語版会計ソフト用に変換することと、中国語版会計ソフトで"
                       "作成したデータをこのソフトに取り込むことによって、重複の入力は不要になります。"));
    adjustSize();
    // The window is at least 560 pixels wide even when the laid-out content is narrower.
    resize(std::max(width(), 560), height());
    centre();
    setWindowTitle(platform::Form::caption(designCaption_, TheSession().companyName(), TheSession().nendo()));
    setLoaded(true);
}

void runConverter::busy(const QString& text) {
    lblMessage->setText(text);
    lblMessage->show();
    repaint();
}

void runConverter::done() {
    lblMessage->hide();
    cmdBack->setFocus();
    repaint();
}

// The opener's caption is rewritten only when there is an opener and the save-menu caption is
// non-empty; otherwise just this window changes.
void runConverter::recomposeCaptions() {
    const QString company = TheSession().companyName();
    setWindowTitle(platform::Form::caption(designCaption_, company, TheSession().nendo()));
    if (opener() && !gstrSaveMenuCaption.isEmpty())
        opener()->setWindowTitle(platform::Form::caption(gstrSaveMenuCaption, company, TheSession().nendo()));
}

void runConverter::cmdBackUp_Click() {
    const FolderChoice choice = ChooseFolder(this, BackupFilePattern());
    if (!choice.ok) return;
    Result<> result;
    {
        // The hourglass lives only inside this block, so the normal cursor is back before the
        // outcome box appears; the label is hidden here as well, so it is not left showing behind
        // the box.
        platform::Hourglass wait;
        busy(QStringLiteral("エ ク ス ポ ー ト 処 理 中 ！！"));
        result = ExportConversionSet(CurrentLedgerContext(), choice.folder);
        lblMessage->hide();
    }
    ShowOutcome(result.outcomes);
    done();
}

void runConverter::cmdConverter_Click() {
    const FolderChoice choice = ChooseFolder(this, BackupFilePattern());
    if (!choice.ok) return;
    // The file count is checked before the hourglass or any engine call, so a wrong folder changes
    // nothing.
    if (choice.fileCount != kSetFileCount) {
        MsgBox::show(gstrSoftName, QStringLiteral("データが見つかりませんので、インポート処理を中止します。"),
                     MsgIcon::Warning);
        return;
    }
    {
        platform::Hourglass wait;
        busy(QStringLiteral("イ ン ポ ー ト 処 理 中 ！！"));
        // The engine checks the whole set (and the company) before it changes
        // anything and returns how it ended; the closing message, a refusal's
        // or a failure's too, is this screen's.
        const Result<ConversionImportReport> result = ImportConversionSet(
            CurrentLedgerContext(), choice.folder, optYes->isChecked(), TheSession().companyName());
        // The session switches only when the import succeeded; on a refusal or failure the session
        // keeps its year, and only the outcome is shown.
        if (result) {
            // The imported rows are the company's current year; only another
            // company's open previous year keeps the flag.
            SwitchSession({.nowYear = result->nowYear, .year = result->year});
        }
        ShowOutcome(result.outcomes);
    }
    // The fiscal label follows the imported company row (or stays).
    recomposeCaptions();
    done();
}

void runConverter::cmdBack_Click() {
    unload();
}

void runConverter::cmdQuestion_Click() {
    // The help box's title is the fixed text 会計ソフト, not gstrSoftName as in the warning above.
    MsgBox::show(QStringLiteral("会計ソフト"), HelpText(), MsgIcon::Information);
}
