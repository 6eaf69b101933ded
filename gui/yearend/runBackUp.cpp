/*
 * Runs three maintenance tasks on the company data, each started by a button or its letter key:
 * backup, restore from a chosen folder, and database compaction. Backup passes DataBackUp two
 * callbacks, which show the hourglass and progress label only between its started and finished
 * calls, plus a folder chooser for the destination. Restore and compaction first check the
 * request: the folder must hold exactly kBackupFileCount files, or the user must answer Yes. Both
 * then run under an Hourglass, with busy() showing the progress label, and end with done(). After
 * a restore the session switches to the restored year, and both this window's caption and the
 * opener's are recomposed.
 */
#include "gui/yearend/runBackUp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "gui/common/outcomeboxes.h"
#include "kernel/session.h"
#include "gui/common/folderchooser.h"
#include "gui/common/screenparts.h"
#include "kernel/globals.h"
#include "ledger/core/context.h"
#include "ledger/core/period.h"
#include "ledger/core/yearstate.h"
#include "ledger/maintenance/compaction.h"
#include "ledger/maintenance/restore.h"
#include "ledger/maintenance/textbackup.h"
#include "platform/hourglass.h"
#include "platform/msgbox.h"

using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

const QString kDesignCaption = QStringLiteral("バックアップ処理");
// A restore folder must hold exactly this many files matching the backup pattern. Any other count,
// more or fewer, stops the restore with a warning.
constexpr int kBackupFileCount = 23;

}  // namespace

// The design caption is kept so recomposeCaptions can rebuild the title after a restore changes
// the company or year.
runBackUp::runBackUp(QWidget* parent) : platform::Form(parent), designCaption_(kDesignCaption) {
    // Enter walks the controls as Tab does, on a button too.
    setEnterMovesOn(true);
    setObjectName(QStringLiteral("runBackUp"));
    setWindowTitle(kDesignCaption);

    Label1 = TitleLabel(kDesignCaption, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblReadMe = new QLabel(this);
    lblReadMe->setObjectName(QStringLiteral("lblReadMe"));
    lblReadMe->setWordWrap(true);
    lblMessage = ProgressLabel(QStringLiteral("バックアップ処理中！！"), this);

    cmdBackUp = NamedButton(this, "cmdBackUp", QStringLiteral("バックアップ処理(S)"),
                            QStringLiteral("入力データのバックアップ処理を行います。"));
    cmdLoalBack = NamedButton(this, "cmdLoalBack", QStringLiteral("復旧処理(F)"),
                              QStringLiteral("バックアップデータから復旧処理を行います。"));
    cmdCompact = NamedButton(this, "cmdCompact", QStringLiteral("DB最適化(C)"),
                             QStringLiteral("DBの最適化処理を行います。"));
    cmdBack = NamedButton(this, "cmdBack", QStringLiteral("もどる(X)"), QStringLiteral("前の画面に戻ります。"));
    cmdQuestion = NamedButton(this, "cmdQuestion", QString(), QStringLiteral("ヘルプを表示します。"));
    cmdQuestion->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    cmdQuestion->setAccessibleName(QStringLiteral("ヘルプ"));
    for (QPushButton* b : {cmdBackUp, cmdLoalBack, cmdCompact, cmdBack}) b->setMinimumHeight(32);

    auto* actions = new QHBoxLayout;
    actions->addWidget(cmdBackUp);
    actions->addWidget(cmdLoalBack);
    actions->addWidget(cmdCompact);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cmdQuestion);
    bottom->addStretch(1);
    bottom->addWidget(cmdBack);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(14);
    layout->addWidget(Label1);
    layout->addWidget(lblReadMe);
    layout->addLayout(actions);
    layout->addWidget(lblMessage);
    layout->addLayout(bottom);
    setTabOrder(cmdBackUp, cmdLoalBack);
    setTabOrder(cmdLoalBack, cmdCompact);
    setTabOrder(cmdCompact, cmdBack);
    setTabOrder(cmdBack, cmdQuestion);

    connect(cmdBackUp, &QPushButton::clicked, this, &runBackUp::cmdBackUp_Click);
    connect(cmdLoalBack, &QPushButton::clicked, this, &runBackUp::cmdLoalBack_Click);
    connect(cmdCompact, &QPushButton::clicked, this, &runBackUp::cmdCompact_Click);
    connect(cmdBack, &QPushButton::clicked, this, &runBackUp::cmdBack_Click);
    connect(cmdQuestion, &QPushButton::clicked, this, &runBackUp::cmdQuestion_Click);
    // The letter keys call the slots directly, with the same effect as clicking the buttons.
    setLetterKey(QLatin1Char('S'), [this] { cmdBackUp_Click(); });
    setLetterKey(QLatin1Char('F'), [this] { cmdLoalBack_Click(); });
    setLetterKey(QLatin1Char('C'), [this] { cmdCompact_Click(); });
    setLetterKey(QLatin1Char('X'), [this] { cmdBack_Click(); });
}

QString runBackUp::HelpText() {
    return QStringLiteral("バックアップ処理ボタンを押下すると、日次データのバックアップ処理を行います。\r\n"
                          "復旧処理ボタンを押下すると、データが壊れてしまった場合の復旧処理を行います。\r\n"
                          "DB最適化ボタンを押下すると、DB最適化を行い、データアクセスが速くなります。\r\n");
}

void runBackUp::Form_Load() {
    lblReadMe->setText(QStringLiteral("１日の業務終了時には、必ずバックアップ処理を実行するようにして下さい。"));
    adjustSize();
    resize(std::max(width(), 560), height());
    centre();
    setWindowTitle(platform::Form::caption(designCaption_, TheSession().companyName(), TheSession().nendo()));
    setLoaded(true);
}

// repaint() paints at once, so the label appears before the synchronous work that follows blocks
// the event loop.
void runBackUp::busy(const QString& text) {
    lblMessage->setText(text);
    lblMessage->show();
    repaint();
}

void runBackUp::done() {
    lblMessage->hide();
    // Each task ends with the focus on もどる(X).
    cmdBack->setFocus();
    repaint();
}

void runBackUp::recomposeCaptions() {
    const QString company = TheSession().companyName();
    setWindowTitle(platform::Form::caption(designCaption_, company, TheSession().nendo()));
    // The opener's title is rebuilt only when the screen has an opener and a saved menu caption
    // exists.
    if (opener() && !gstrSaveMenuCaption.isEmpty())
        opener()->setWindowTitle(platform::Form::caption(gstrSaveMenuCaption, company, TheSession().nendo()));
}

void runBackUp::cmdBackUp_Click() {
    lblMessage->setText(QStringLiteral("バックアップ処理中！！"));
    // The hourglass exists only from started to finished. The callbacks capture it by reference,
    // so they must run before cmdBackUp_Click returns. If finished is never called, the hourglass
    // ends with the function.
    std::unique_ptr<platform::Hourglass> wait;
    BackupStatus status;
    status.started = [this, &wait] {
        wait = std::make_unique<platform::Hourglass>();
        lblMessage->show();
        repaint();
    };
    status.finished = [this, &wait] {
        lblMessage->hide();
        repaint();
        wait.reset();
    };
    const auto ctx = CurrentLedgerContext();
    const Result<BackupRun> result = DataBackUp(
        ctx, BackupKind::Chosen, TheSession().companyName(), status, [this]() -> std::optional<QString> {
            const FolderChoice choice = ChooseFolder(this, BackupFilePattern());
            if (!choice.ok) return std::nullopt;
            return choice.folder;
        });
    ShowOutcome(result.outcomes);
}

void runBackUp::cmdLoalBack_Click() {
    // Cancelling the chooser ends the restore silently, before the file count is checked.
    const FolderChoice choice = ChooseFolder(this, BackupFilePattern());
    if (!choice.ok) return;
    if (choice.fileCount != kBackupFileCount) {
        MsgBox::show(gstrSoftName, QStringLiteral("データが見つかりませんので、取込処理を中止します。"),
                     MsgIcon::Warning);
        return;
    }
    {
        platform::Hourglass wait;
        busy(QStringLiteral("復 旧 処 理 中 ！！"));
        // The engine checks the whole set (and the company) before it changes
        // anything and returns how it ended; the closing message, a refusal's
        // or a failure's too, is this screen's.
        const auto ctx = CurrentLedgerContext();
        const Result<RestoreReport> result = RestoreBackupSet(ctx, choice.folder, TheSession().companyName());
        if (result) {
            // The restored rows are the company's current year, whatever was
            // loaded before; only another company's open previous year keeps
            // the flag.
            SwitchSession({.nowYear = result->nowYear, .year = result->year});
        }
        // Shown after the session switch, so a failure's outcomes are reported with the session
        // unchanged.
        ShowOutcome(result.outcomes);
    }
    // The fiscal label follows the restored company row (or stays).
    recomposeCaptions();
    done();
}

void runBackUp::cmdCompact_Click() {
    const int answer =
        MsgBox::show(gstrSoftName, QStringLiteral("DB最適化処理を行ないます。\r\n\r\nデータのバックアップは取りましたか？"),
                     MsgIcon::Question, MsgButtons::YesNo, 1);
    // Any answer other than Yes, including closing the box, cancels the compaction.
    if (answer != platform::vbYes) return;
    {
        platform::Hourglass wait;
        busy(QStringLiteral("DB最適化処理中 ！！"));
        // The compaction reopens the program's connection: the context is
        // not used after it returns.
        const Result<> compacted = CompactKaikeiDatabase(CurrentLedgerContext());
        ShowOutcome(compacted.outcomes);
        // Failures are reported only through ShowOutcome, and the closing confirmation appears
        // only on success.
        if (compacted) {
            MsgBox::show(gstrSoftName, QStringLiteral("DB最適化処理が正しく終了しました。"), MsgIcon::Information);
        }
    }
    done();
}

void runBackUp::cmdBack_Click() {
    unload();
}

void runBackUp::cmdQuestion_Click() {
    MsgBox::show(QStringLiteral("会計ソフト"), HelpText(), MsgIcon::Information);
}
