#include "app/MainMenu.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/FileDialog.h"
#include "app/InOutMenu.h"
#include "app/Manyual.h"
#include "app/SaveUpdateMenu.h"
#include "app/SyokiSetMenu.h"
#include "app/frmOpenscr.h"
#include "app/startup.h"
#include "gui/common/outcomeboxes.h"
#include "gui/common/reportprinter.h"
#include "gui/common/settingsmenu.h"
#include "gui/entry/DailyEntryOpener.h"
#include "gui/entry/InpKantanSiwake.h"
#include "gui/setup/InpKaisyaJoho.h"
#include "kernel/dberror.h"
#include "kernel/edition.h"
#include "kernel/globals.h"
#include "kernel/kaikeidb.h"
#include "kernel/session.h"
#include "kernel/values.h"
#include "ledger/core/company.h"
#include "ledger/core/context.h"
#include "ledger/core/period.h"
#include "ledger/core/vouchers.h"
#include "ledger/exchange/journalcsv.h"
#include "ledger/maintenance/compaction.h"
#include "ledger/maintenance/dbupgrade.h"
#include "ledger/maintenance/textbackup.h"
#include "ledger/yearend/previousyear.h"
#include "platform/hourglass.h"
#include "platform/msgbox.h"
#include "platform/publishedfile.h"
#include "platform/reportengine.h"
#include "platform/reportpaint.h"
#include "platform/threads.h"

namespace {

const QString kStartFailure = QStringLiteral("システムを立ち上げることができませんでした。");

void warn(const QString& title, const QString& text) {
    platform::MsgBox::show(title, text, platform::MsgIcon::Warning);
}

}  // namespace

MainMenu::MainMenu(QWidget* parent, int printExitWaitMs, int pdfExitWaitMs)
    : platform::Form(parent), mPrintExitWaitMs(printExitWaitMs), mPdfExitWaitMs(pdfExitWaitMs) {
    setObjectName(QStringLiteral("MainMenu"));
    setWindowTitle(QStringLiteral("メインメニュー"));
    buildControls();
    connect(&TheSession().companies(), &CompanyList::removed, this,
            [this](int, const QString& cid) { companyRemoved(cid); });
    connect(cmbKaikeiData, &QComboBox::currentIndexChanged, this, &MainMenu::cmbKaikeiData_Click);
    connect(cmdNewKaisyaJoho, &QPushButton::clicked, this, &MainMenu::cmdNewKaisyaJoho_Click);
    connect(cmdSyokiSet, &QPushButton::clicked, this, &MainMenu::cmdSyokiSet_Click);
    connect(cmdInOutsyori, &QPushButton::clicked, this, &MainMenu::cmdInOutsyori_Click);
    connect(cmdKantanInp, &QPushButton::clicked, this, &MainMenu::cmdKantanInp_Click);
    connect(cmdSave, &QPushButton::clicked, this, &MainMenu::cmdSave_Click);
    connect(cmdEnd, &QPushButton::clicked, this, &MainMenu::cmdEnd_Click);
    connect(lblHomePageLink, &QLabel::linkActivated, this, &MainMenu::lblHomePageLink_Click);
}

MainMenu::~MainMenu() {
    forgetCompanyList();
    if (mProvidesSettingsMenu) SetSettingsMenuProvider({});
    delete mOpenscr.data();
}

void MainMenu::buildControls() {
    lblTital = new QLabel(QStringLiteral("メインメニュー"), this);
    QFont titleFont = lblTital->font();
    titleFont.setPointSize(titleFont.pointSize() * 3 / 2);
    titleFont.setBold(true);
    lblTital->setFont(titleFont);
    lblSoftName = new QLabel(this);
    lblSoftName->setFont(titleFont);
    lblVerName = new QLabel(this);

    cmbKaikeiData = new CompanyListBox(this);
    cmbKaikeiData->setMinimumWidth(280);
    Label7 = new QLabel(QStringLiteral("会計データ選択"), this);
    Label7->setToolTip(QStringLiteral("まず会計データ選択よりお始め下さい。"));
    Label7->setBuddy(cmbKaikeiData);

    auto makeButton = [this](const QString& caption, const QString& tip) {
        auto* button = new QPushButton(caption, this);
        button->setToolTip(tip);
        button->setMinimumHeight(36);
        return button;
    };
    cmdNewKaisyaJoho =
        makeButton(QStringLiteral("会社情報新規登録"), QStringLiteral("新規に会社情報を登録します。"));
    cmdSyokiSet =
        makeButton(QStringLiteral("初期設定"), QStringLiteral("会社情報の基本設定・変更を行います。"));
    cmdInOutsyori = makeButton(QStringLiteral("入出力処理"),
                               QStringLiteral("入出金データの入力・帳票の出力を行います。"));
    cmdKantanInp =
        makeButton(QStringLiteral("ミルト入力"), QStringLiteral("ここから毎日の入出金データを入力します。"));
    cmdSave = makeButton(QStringLiteral("保存・更新処理"),
                         QStringLiteral("データのバックアップ・年次更新を行います。"));
    cmdEnd = makeButton(QStringLiteral("Ralvekを終了"), QStringLiteral("Ralvekを終了します。"));

    lblReadMe = new QLabel(this);
    lblReadMe->setWordWrap(false);
    lblReadMe->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The progress message of the exit; shown only while it runs.
    lblMessage = new QLabel(QStringLiteral("自動バックアップ処理中！！"), this);
    lblMessage->setAlignment(Qt::AlignCenter);
    QFont messageFont = lblMessage->font();
    messageFont.setBold(true);
    lblMessage->setFont(messageFont);
    lblMessage->hide();

    Label2 = new QLabel(QStringLiteral("詳しくはこちらをご覧ください。"), this);
    lblHomePageLink = new QLabel(this);
    lblHomePageLink->setObjectName(QStringLiteral("lblHomePageLink"));
    lblHomePageLink->setText(
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(HomePageUrl().toString().toHtmlEscaped(), QStringLiteral("Ralvek README")));
    lblHomePageLink->setTextFormat(Qt::RichText);
    lblHomePageLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lblHomePageLink->setOpenExternalLinks(false);
    lblHomePageLink->setToolTip(HomePageUrl().toString());
    Label2->setBuddy(lblHomePageLink);

    auto* header = new QHBoxLayout;
    header->addWidget(lblTital);
    header->addStretch();
    header->addWidget(lblSoftName);
    header->addWidget(lblVerName, 0, Qt::AlignBottom);

    auto* companies = new QHBoxLayout;
    companies->addWidget(Label7);
    companies->addWidget(cmbKaikeiData, 1);

    auto* buttons = new QVBoxLayout;
    cmdNewKaisyaJoho->setObjectName(QStringLiteral("cmdNewKaisyaJoho"));
    cmdSyokiSet->setObjectName(QStringLiteral("cmdSyokiSet"));
    cmdInOutsyori->setObjectName(QStringLiteral("cmdInOutsyori"));
    cmdKantanInp->setObjectName(QStringLiteral("cmdKantanInp"));
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdEnd->setObjectName(QStringLiteral("cmdEnd"));
    for (QPushButton* b : {cmdNewKaisyaJoho, cmdSyokiSet, cmdInOutsyori, cmdKantanInp, cmdSave, cmdEnd}) {
        buttons->addWidget(b);
    }
    buttons->addStretch();

    auto* body = new QHBoxLayout;
    body->addLayout(buttons);
    body->addWidget(lblReadMe, 1);

    auto* link = new QHBoxLayout;
    link->addStretch();
    link->addWidget(Label2);
    link->addWidget(lblHomePageLink);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(companies);
    layout->addLayout(body, 1);
    layout->addWidget(lblMessage);
    layout->addLayout(link);
}

QUrl MainMenu::HomePageUrl() {
    return QUrl::fromLocalFile(ProgramFolder() + QStringLiteral("README.md"));
}

QString MainMenu::PeriodNotSetText(const QString& buttonCaption) {
    return QStringLiteral(
               "会社の会計期間が正しく設定されていません。\r\n"
               "初期設定メニューの会社情報設定で設定し直した後、\r\n「") +
           buttonCaption + QStringLiteral("」を選択して下さい。");
}

QString MainMenu::ReadMeText() {
    struct Line {
        const char16_t* text;
        bool emptyLineAfter;
    };
    static const Line lines[] = {
        {u"☆必ずお読みください", false},
        {u"　 『ミルト入力』ボタンは必ず以下の登録作業を済ませた後にご利用下さい。", true},
        {u"◎初めて登録する場合", false},
        {u"　 最初に『会計データ選択』から、貴社に最も近い業種を選択して下さい。", false},
        {u"　 ･･･（場合により少し時間がかかる場合がありますが、しばらくお待ち下さい。）", false},
        {u"　 選択後、導入処理を実行することで準備完了です。", true},
        {u"　 なお、近い業種のない場合や独自の会社データを作成する場合は、新規登録して", false},
        {u"　 下さい。", true},
        {u"◎登録済みの場合", false},
        {u"　 以後は『会計データ選択』から登録した会計データを選択し、", false},
        {u"　 『ミルト入力』に進んで毎日の処理をして下さい。", true},
        {u"◎操作マニュアルのダウンロードやその他、ご意見、ご要望、またはこのソフトを", false},
        {u"　 カスタマイズしたい場合は、この下のURLアドレス(↓)をクリックして下さい。", true},
        {u"　 　　このソフトのご利用は解像度800×600以上で最適になるよう設計しております。", false},
    };
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    const int count = int(std::size(lines));
    for (int i = 0; i < count; ++i) {
        text += QString::fromUtf16(lines[i].text);
        if (i + 1 < count) text += crlf;
        if (lines[i].emptyLineAfter) text += crlf;
    }
    return text;
}

int MainMenu::startUp() {
    if (mStartRan) return mintStartState;
    mStartRan = true;

    mintStartState = StartOk;
    // The shell's screens that screens of lower layers open.
    InstallFolderChooser();
    InpKantanSiwake::setManualOpener(ShowEntryManual);
    SetSettingsMenuProvider([this]() -> QWidget* { return settingsMenu(); });
    mProvidesSettingsMenu = true;
    SwitchSession({.nowYear = true});
    gstrSoftName = EditionSoftName();

    gstrDataPath = ProgramFolder();
    const QString dataFolder = get_data_folder();
    if (dataFolder.isEmpty()) {
        warn(QStringLiteral("Startingエラー"),
             QStringLiteral("システム起動中にエラーが発生したので、") + kStartFailure);
        return endStartUp(StartEnded);
    }

    mOpenscr = new frmOpenscr;
    mOpenscr->setProgress(10, QStringLiteral("作業用データベースを開いています"));
    mOpenscr->show();
    QCoreApplication::processEvents();

    QString lockRefusal;
    switch (AcquireInstanceLock(dataFolder, mInstanceLock, &lockRefusal)) {
        case InstanceLock::Taken:
            break;
        case InstanceLock::HeldByOther:
            // The refusal, when given, says that the copy does not answer.
            warn(gstrSoftName, lockRefusal.isEmpty()
                                   ? QStringLiteral("このアプリケーションはすでに開かれています。")
                                   : lockRefusal);
            return endStartUp(StartEnded);
        case InstanceLock::Failed:
            // The data folder cannot hold the lock: it is not usable.
            warn(QStringLiteral("Startingエラー"),
                 QStringLiteral("システム起動中にエラーが発生したので、") + kStartFailure);
            return endStartUp(StartEnded);
        case InstanceLock::Unusable:
        case InstanceLock::NameTaken:
            // Something in the way at the lock's name, or another process
            // holding the lock's machine-wide name: the user is told which.
            warn(QStringLiteral("Startingエラー"), QStringLiteral("システム起動中にエラーが発生したので、") +
                                                      kStartFailure + QStringLiteral("\n\n") + lockRefusal);
            return endStartUp(StartEnded);
    }
    if (IsAutoAccountingEdition()) {
        lblSoftName->setText(QStringLiteral("自動会計ソフト「Pennox」"));
        lblVerName->setText(QStringLiteral("(Version 1.5)"));
        cmdEnd->setText(QStringLiteral("Pennoxを終了"));
    } else {
        lblSoftName->setText(QStringLiteral("Ralvek"));
        lblVerName->setText(QStringLiteral("(Version 3.5)"));
        cmdEnd->setText(QStringLiteral("Ralvekを終了"));
    }

    QString openRefusal;
    switch (OpenDatabaseThroughDataSource(mDatabaseLock, &openRefusal)) {
        case DatabaseOpen::Opened:
            break;
        case DatabaseOpen::InUse:
            // Another running program works on the database the data source names.
            warn(gstrSoftName, openRefusal.isEmpty()
                                   ? QStringLiteral("このアプリケーションはすでに開かれています。")
                                   : openRefusal);
            return endStartUp(StartEnded);
        case DatabaseOpen::Failed:
            warn(QStringLiteral("DB Openエラー"),
                 QStringLiteral("データベースのオープン中にエラーが発生したので、") + kStartFailure +
                     (openRefusal.isEmpty() ? QString() : QStringLiteral("\n\n") + openRefusal));
            return endStartUp(StartEnded);
    }

    // Only now, with both locks held, is no other program of this data folder
    // or this database running: what a killed run left is cleaned, never the
    // work of a program still running.
    cleanInterruptedWork(dataFolder);

    // A data folder made by an earlier version holds its database in an
    // older format: brought up to date before anything reads it.
    QString upgradeFailure;
    if (!UpgradeDatabase(*gcnKaikei, ProgramFolder() + DB_NAME, &upgradeFailure)) {
        CloseKaikeiConnection();
        mDatabaseLock.reset();
        warn(QStringLiteral("DB Openエラー"), QStringLiteral("データベースの更新中にエラーが発生したので、") +
                                                 kStartFailure + QStringLiteral("\n\n") + upgradeFailure);
        return endStartUp(StartEnded);
    }

    // A compaction that was killed leaves its copy beside the database.
    RemoveCompactionLeftovers(gcnKaikei->path());

    // A previous year that the last run left open (it was killed or crashed)
    // is returned before anything reads the company.
    const Result<CurrentYearReturn> returned = ReturnLeftOpenPreviousYear(
        CurrentLedgerContext(), [](const Outcome& notice) { ShowOutcome(notice); });
    ShowOutcome(returned.outcomes);
    const CurrentYearReturn& leftOpen = *returned;
    SwitchSession({.cid = leftOpen.cid, .nowYear = leftOpen.nowYear});

    if (!set_company_list()) return mintStartState;

    lblReadMe->setText(ReadMeText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Centred once its contents give it its final size.
    centre();
    return mintStartState;
}

void MainMenu::cleanInterruptedWork(const QString& dataFolder) {
    // A backup that a crash interrupted is finished or undone before anything
    // reads the backup folders.
    RecoverInterruptedBackups();
    const QStringList unfinished = UnfinishedBackupRecoveries();
    if (!unfinished.isEmpty()) {
        // The folder keeps its previous set; the new one waits for the next start.
        warn(gstrSoftName, QStringLiteral("中断されたバックアップを完了できませんでした。"
                                          "以前のバックアップはそのまま残っています。\n") +
                               unfinished.join(QLatin1Char('\n')));
    }
    // What a killed save or export left in the user's folders (hidden part
    // files of a PDF, an unfinished journal CSV pair) is cleaned.
    platform::SetPublishRecordFolder(dataFolder);
    QString publishRecordsRefused;
    platform::CleanInterruptedPublishes(CleanJournalCsvPublish, &publishRecordsRefused);
    if (!publishRecordsRefused.isEmpty()) warn(gstrSoftName, publishRecordsRefused);
    // The page files of previews of killed runs (of this or another data
    // folder) in the temporary folder; a running program's stay locked.
    platform::report::RemoveLeftPageFiles();
}

int MainMenu::endStartUp(int state) {
    mintStartState = state;
    unload();
    return state;
}

void MainMenu::showProgress(int value, const QString& status) {
    if (!mOpenscr) return;
    mOpenscr->setProgress(value, status);
    QCoreApplication::processEvents();
}

bool MainMenu::set_company_list() {
    showProgress(20, QStringLiteral("会社情報を設定しています"));
    mintListFilling = 1;
    const CompanyListLoad load = CallShowingTold([this](const LedgerContext& ctx) {
        return LoadCompanyList(
            ctx, [this] { showProgress(50, QStringLiteral("日付入力用データを設定しています")); });
    });
    if (!load.ok) {
        SwitchSession({.cid = load.cid});
        warn(gstrSoftName,
             QStringLiteral("会社情報マスタのアクセス中にエラーが発生したので、") + kStartFailure);
        endStartUp(StartNoCompany);
        return false;
    }

    QList<CompanyListEntry> companies;
    for (const CompanyEntry& company : load.companies) companies.append({company.cid, company.name});
    TheSession().companies().replace(std::move(companies));
    if (load.companies.empty()) {
        setCompanyButtonsEnabled(false);
        cmbKaikeiData->setCurrentIndex(-1);
    } else {
        cmbKaikeiData->setCurrentIndex(load.current);
    }
    // The list shows the session's company from here on.
    SwitchSession({.cid = load.cid,
                   .name = cmbKaikeiData->currentText(),
                   .year = load.year});
    // Also without companies: a company that the company screen adds can then
    // be chosen in this run.
    mintListFilling = 0;

    showProgress(100, QString());
    if (mOpenscr) mOpenscr->hide();
    return true;
}

void MainMenu::Form_Load() {
    if (!mStartRan) startUp();
    setLoaded(mintStartState == StartOk);
}

void MainMenu::Form_Unload(bool& cancel) {
    Q_UNUSED(cancel);
    // The year return and the automatic backup only after a completed
    // start-up; a connection that was never opened is left alone.
    if (mintStartState == StartOk) runExitSteps();
    // While the event loop still runs: nothing is said after it. The
    // previews' PDF files first: a print's file goes to the print system
    // once whole.
    endPdfWrites();
    endPrintJobs();
    if (mintStartState != StartEnded) CloseKaikeiConnection();
    mDatabaseLock.reset();
    mInstanceLock.reset();
    if (mOpenscr) mOpenscr->close();
    forgetCompanyList();
    QCoreApplication::quit();
}

void MainMenu::cmbKaikeiData_Click() {
    if (mintListFilling == 1) return;
    const int index = cmbKaikeiData->currentIndex();
    if (index < 0) return;
    const QString newCid = cmbKaikeiData->cidAt(index);
    if (newCid == TheSession().cid()) return;
    // While a company's previous year is loaded in place of its current year
    // the company stays current: its current year waits only in its working
    // folder, and the return and the exit's backup belong to it.
    if (!TheSession().nowYear()) {
        cmbKaikeiData->showSession();
        platform::MsgBox::show(gstrSoftName,
                               QStringLiteral("前年度のデータを編集中です。本年度に戻してから会社を切り替えてください。"),
                               platform::MsgIcon::Warning);
        return;
    }

    platform::Hourglass busy;
    repaint();
    const Result<LoadedYear> switched = SwitchCompany(CurrentLedgerContext().forCompany(newCid));
    ShowOutcome(switched.outcomes);
    if (!switched) {
        // Back to the company that is still current, found by its id: two
        // companies may share a name.
        cmbKaikeiData->showSession();
        return;
    }
    SwitchSession({.cid = newCid,
                   .name = cmbKaikeiData->itemText(index),
                   .year = switched->year});
    setCompanyButtonsEnabled(true);

    if (newCid < FIRST_USER_CID) {
        QString kisyu;
        if (!ReadCurrentKisyu(CurrentLedgerContext(), kisyu)) {
            busy.restore();
            ShowDbAccessError(QStringLiteral("cmbKaikeiData_Click"));
            return;
        }
        // A preset company whose period is not set up goes to the company screen first.
        if (Trim(kisyu) == PERIOD_NOT_SET) {
            busy.restore();
            gstrCallForm = QStringLiteral("SyokiSetMenu");
            auto* screen = new InpKaisyaJoho(CompanyScreenMode::CurrentCompany);
            screen->showFrom(this);
        }
    }
}

void MainMenu::companyRemoved(const QString& cid) {
    if (cid != TheSession().cid() || cmbKaikeiData->count() == 0) return;
    cmbKaikeiData->setCurrentIndex(0);
}

void MainMenu::forgetCompanyList() {
    if (!mListsCompanies) return;
    mListsCompanies = false;
    TheSession().companies().replace({});
    // Without the list no company name is shown.
    SwitchSession({.name = QString()});
}

void MainMenu::setCompanyButtonsEnabled(bool enabled) {
    for (QPushButton* b : {cmdSyokiSet, cmdInOutsyori, cmdKantanInp, cmdSave}) b->setEnabled(enabled);
}

frmOpenscr* MainMenu::openingScreen() const {
    return mOpenscr.data();
}

// ---- Buttons

bool MainMenu::periodIsSetUp(const QString& handler, const QString& buttonCaption) {
    const PeriodRead period = CurrentPeriod(CurrentLedgerContext());
    if (!period.period) {
        ShowDbAccessError(handler);
        return false;
    }
    if (period.period->kisyu == PERIOD_NOT_SET) {
        platform::MsgBox::show(gstrSoftName, PeriodNotSetText(buttonCaption), platform::MsgIcon::Warning);
        return false;
    }
    return true;
}

void MainMenu::cmdNewKaisyaJoho_Click() {
    // With this caller the company screen registers a new company and returns here.
    gstrCallForm = QStringLiteral("MainMenu");
    auto* screen = new InpKaisyaJoho(CompanyScreenMode::NewCompanies);
    screen->showFrom(this);
}

void MainMenu::cmdSyokiSet_Click() {
    settingsMenu()->showFrom(this);
}

SyokiSetMenu* MainMenu::settingsMenu() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<SyokiSetMenu*>(w);
        if (menu && !menu->isClosed()) return menu;
    }
    // Loaded when a screen needs it (the company screen returning to it);
    // closing it comes back here.
    auto* menu = new SyokiSetMenu;
    menu->setOpener(this);
    return menu;
}

void MainMenu::cmdInOutsyori_Click() {
    if (!periodIsSetUp(QStringLiteral("cmdInOutsyori_Click"), QStringLiteral("入出力処理"))) return;
    auto* menu = new InOutMenu;
    menu->showFrom(this);
}

void MainMenu::cmdKantanInp_Click() {
    if (!periodIsSetUp(QStringLiteral("cmdKantanInp_Click"), QStringLiteral("ミルト入力"))) return;
    const std::optional<VoucherRange> range =
        CallShowingTold([](const LedgerContext& ctx) { return GetMinMaxSiwakeDenCode(ctx); });
    if (!range) return;
    ShowDailyEntry(this, QStringLiteral("MainMenu"), *range);
}

void MainMenu::cmdSave_Click() {
    if (!periodIsSetUp(QStringLiteral("cmdSave_Click"), QStringLiteral("保存・更新処理"))) return;
    auto* menu = new SaveUpdateMenu;
    menu->showFrom(this);
}

void MainMenu::cmdEnd_Click() {
    unload();
}

void MainMenu::lblHomePageLink_Click() {
    const QUrl page = HomePageUrl();
    if (!QDesktopServices::openUrl(page)) {
        platform::MsgBox::show(
            gstrSoftName,
            QStringLiteral("次のページを開くことができませんでした。\r\n") + page.toDisplayString(),
            platform::MsgIcon::Warning);
    }
}

// ---- Exit

void MainMenu::runExitSteps() {
    // The automatic backup never runs while the previous year is loaded: it
    // would put the previous year where the current year's backup belongs.
    if (!returnToCurrentYear()) return;
    writeAutomaticBackup();
}

bool MainMenu::returnToCurrentYear() {
    const std::optional<QString> open =
        CallShowingTold([](const LedgerContext& ctx) { return PreviousYearOpenCompany(ctx); });
    if (open && open->isEmpty()) {
        SwitchSession({.nowYear = true});
        return true;
    }
    platform::Hourglass busy;
    lblMessage->setText(QStringLiteral("本年度に戻せる中！"));
    lblMessage->show();
    repaint();
    if (!open) {
        lblMessage->hide();
        busy.restore();
        ShowDbErrorNumber(gcnKaikei ? gcnKaikei->lastError() : platform::DbError{}, QStringLiteral("Form_Unload"));
        return false;
    }
    // Brings the current year back with its own transaction and messages.
    const Result<CurrentYearReturn> returned = ReturnToCurrentYear(CurrentLedgerContext(), [&] {
        lblMessage->hide();
        repaint();
        busy.restore();
    });
    ShowOutcome(returned.outcomes);
    const CurrentYearReturn& back = *returned;
    // The return makes the company whose previous year was open current; the
    // list follows, so the backup goes to that company's own folder.
    const int entry = cmbKaikeiData->indexOfCid(back.cid);
    SwitchSession({.cid = back.cid,
                   .name = entry >= 0 ? std::optional(cmbKaikeiData->itemText(entry)) : std::nullopt,
                   .nowYear = back.nowYear,
                   .year = back.year});
    lblMessage->hide();
    repaint();
    return back.ok;
}

void MainMenu::writeAutomaticBackup() {
    // Without a company there is nothing to back up.
    if (cmbKaikeiData->currentIndex() < 0) return;
    std::unique_ptr<platform::Hourglass> busy;
    // A backup that runs longer than half a second also shows a progress
    // dialog, kept painted while the files are written.
    QElapsedTimer clock;
    QElapsedTimer sincePaint;
    std::unique_ptr<QProgressDialog> progress;
    BackupStatus status;
    status.started = [this, &busy, &clock] {
        busy = std::make_unique<platform::Hourglass>();
        lblMessage->setText(QStringLiteral("自動バックアップ処理中！！"));
        lblMessage->show();
        repaint();
        clock.start();
    };
    status.progress = [this, &clock, &sincePaint, &progress](int done, int total) {
        if (!progress) {
            if (clock.elapsed() < 500) return;
            progress = std::make_unique<QProgressDialog>(lblMessage->text(), QString(), 0, total, this);
            progress->setWindowTitle(gstrSoftName);
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            progress->setAutoClose(false);
            progress->setAutoReset(false);
            progress->show();
        } else if (sincePaint.isValid() && sincePaint.elapsed() < 100) {
            return;
        }
        progress->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sincePaint.start();
    };
    status.finished = [this, &busy, &progress] {
        progress.reset();
        lblMessage->hide();
        repaint();
        busy.reset();
    };
    const auto ctx = CurrentLedgerContext();
    ShowOutcome(DataBackUp(ctx, BackupKind::Automatic, TheSession().companyName(), status).outcomes);
}

void MainMenu::endPdfWrites() {
    if (platform::threads::usersFilesBeingWritten() == 0 && BookPrintsBeingPrepared() == 0) return;
    lblMessage->setText(QStringLiteral("プレビューのPDFファイルを作成しています。しばらくお待ちください。"));
    lblMessage->show();
    repaint();
    // The books' 印刷 still cutting their pages first: their PDF is then
    // written, and waited for, as a preview's; one wait for both.
    QElapsedTimer waited;
    waited.start();
    QStringList givenUp = EndBookPrints(mPdfExitWaitMs);
    givenUp << platform::threads::endUsersFiles(std::max(0, mPdfExitWaitMs - int(waited.elapsed())));
    lblMessage->hide();
    repaint();
    if (givenUp.isEmpty()) return;
    platform::MsgBox::show(
        gstrSoftName,
        QStringLiteral("PDFファイルの作成が終わらないため、次の保存と印刷を中止しました。\n") +
            givenUp.join(QLatin1Char('\n')),
        platform::MsgIcon::Warning);
}

void MainMenu::endPrintJobs() {
    if (platform::report::printJobsRunning() == 0) return;
    lblMessage->setText(QStringLiteral("印刷データを印刷システムに渡しています。しばらくお待ちください。"));
    lblMessage->show();
    repaint();
    const QStringList givenUp = platform::report::endPrintJobs(mPrintExitWaitMs);
    lblMessage->hide();
    repaint();
    if (givenUp.isEmpty()) return;
    platform::MsgBox::show(gstrSoftName,
                           QStringLiteral("印刷システムが応答しないため、次の印刷を中止しました。\n") +
                               givenUp.join(QLatin1Char('\n')),
                           platform::MsgIcon::Warning);
}
