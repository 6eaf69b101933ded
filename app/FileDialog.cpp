/*
 * Shows a modal folder chooser with three parts: a combo of mounted volume roots, a directory-only
 * tree backed by QFileSystemModel, and a list of the files in the chosen folder that match the
 * caller's ";"-separated patterns. choose() reuses the kept dialog or builds a new one, applies
 * the pattern and runs exec(). It then reads mstrFlag: after Ok the dialog is kept in a static
 * QPointer, otherwise it is deleted. mDirPath is the shared state: setDirPath and DirList_Change
 * move it, and both refresh the file list. mSettingDrive silences DriveList_Change while the combo
 * is changed from code, and an application-wide event filter turns Enter and Escape into focus
 * moves.
 */
#include "app/FileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QTreeView>

#include "platform/msgbox.h"

namespace {

// A function-local static. QPointer becomes null once the dialog is destroyed by any path, for
// example together with the owner window it was parented to in choose(), so kept() then returns
// null instead of a dangling pointer.
QPointer<FileDialog>& keptDialog() {
    static QPointer<FileDialog> dialog;
    return dialog;
}

// A relative path is resolved against the process's current folder, then "." and ".." parts and
// repeated separators are removed. For example "data/../in/" becomes "<cwd>/in", with no trailing
// "/" except for the root, so the result can be compared with mDirPath as a plain string.
QString cleanPath(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

// The volume root that holds path (the longest mounted root that is a prefix).
QString volumeRootOf(const QString& path) {
    const QString root = QStorageInfo(path).rootPath();
    // An empty root, for a path on no known volume, falls back to "/".
    return root.isEmpty() ? QStringLiteral("/") : root;
}

// The centring rule of every screen: 405 twips off the screen height.
void centreOnScreen(QWidget* w) {
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->geometry();
    // Worked example: at 96 dpi the offset is 405 * 96 / 1440 = 27 px. For a 1080 px screen and a
    // 400 px tall frame, y = (1080 - 400 - 27) / 2 = 326, which puts the window a little above the
    // true centre.
    const int offset = qRound(405 * s->logicalDotsPerInchY() / 1440.0);
    const QSize outer = w->frameGeometry().size();
    w->move(area.x() + (area.width() - outer.width()) / 2,
            area.y() + (area.height() - outer.height() - offset) / 2);
}

}  // namespace

FileDialog::FileDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FileDialog"));
    setWindowTitle(QStringLiteral("フォルダ選択"));
    setModal(true);

    lblDriver = new QLabel(QStringLiteral("ドライブ"), this);
    DriveList = new QComboBox(this);
    DriveList->setObjectName(QStringLiteral("DriveList"));
    lblDriver->setBuddy(DriveList);

    lblFDir = new QLabel(QStringLiteral("フォルダ"), this);
    mModel = new QFileSystemModel(this);
    // Only folders appear in the tree, without "." and "..". Read-only means the view cannot
    // rename or move anything.
    mModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    mModel->setReadOnly(true);
    DirList = new QTreeView(this);
    DirList->setObjectName(QStringLiteral("DirList"));
    DirList->setModel(mModel);
    for (int col = 1; col < mModel->columnCount(); ++col) DirList->hideColumn(col);
    DirList->header()->hide();
    DirList->setMinimumSize(240, 220);
    lblFDir->setBuddy(DirList);

    lblFName = new QLabel(QStringLiteral("ファイル名"), this);
    FileList = new QListWidget(this);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setMinimumSize(200, 220);
    lblFName->setBuddy(FileList);

    lblFType = new QLabel(QStringLiteral("ファイルの種類"), this);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->addItem(QStringLiteral("*.csv"));
    // Caps the list at two row heights plus the frame on both sides.
    List1->setMaximumHeight(List1->sizeHintForRow(0) * 2 + 2 * List1->frameWidth());
    lblFType->setBuddy(List1);

    cmdOk = new QPushButton(QStringLiteral("決 定"), this);
    // With autoDefault off on both buttons, Enter is not turned into a button press by QDialog;
    // the event filter decides what Enter does.
    cmdOk->setAutoDefault(false);
    cmdCancle = new QPushButton(QStringLiteral("取 消"), this);
    cmdCancle->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(lblFName, 0, 0);
    grid->addWidget(FileList, 1, 0);
    grid->addWidget(lblFType, 2, 0);
    grid->addWidget(List1, 3, 0);
    grid->addWidget(lblFDir, 0, 1);
    grid->addWidget(DirList, 1, 1);
    grid->addWidget(lblDriver, 2, 1);
    grid->addWidget(DriveList, 3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancle);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(cmdOk, &QPushButton::clicked, this, &FileDialog::cmdOk_Click);
    connect(cmdCancle, &QPushButton::clicked, this, &FileDialog::cmdCancle_Click);
    // currentIndexChanged also fires for changes made from code, which is why DriveList_Change
    // checks mSettingDrive.
    connect(DriveList, &QComboBox::currentIndexChanged, this, &FileDialog::DriveList_Change);
    connect(DirList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) DirList_Change(mModel->filePath(current));
            });
    // The folder the dialog starts in is shown once the model has read the
    // folders on its way; the user's own browsing is not pulled back.
    connect(mModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // Worked example: loaded "/home" gives folder "/home/", which matches mDirPath
        // "/home/u/data". A loaded "/home2" does not match, because the appended "/" stops a bare
        // prefix match.
        if (!mRevealPending) return;
        const QString folder = loaded.endsWith(QLatin1Char('/')) ? loaded : loaded + QLatin1Char('/');
        if (mDirPath == loaded || mDirPath.startsWith(folder)) revealDirPath();
    });
    // A rejected dialog (the close box) is a cancel.
    connect(this, &QDialog::rejected, this, [this] { mstrFlag.clear(); });

    // The filter is installed on the whole application, so it sees key and mouse events for every
    // widget; eventFilter then narrows them to this dialog.
    qApp->installEventFilter(this);
    // The combo must be filled first: selectDriveOf looks the volume root up among the combo's
    // items and appends it only when it is missing.
    fillDriveList();
    setDirPath(QDir::currentPath());
}

FileDialog::~FileDialog() = default;

FileDialog* FileDialog::kept() {
    return keptDialog().data();
}

FolderChoice FileDialog::choose(QWidget* owner, const FileListPattern& pattern) {
    // One run at a time: a second request while the chooser is shown (a
    // button reached through assistive technology, a timer) would run exec()
    // on the same dialog again. It is answered as cancelled and the chooser
    // shown is brought to the front.
    static bool running = false;
    // A second call while one is running returns a default FolderChoice, which the caller treats
    // as not ok.
    if (running) {
        if (QWidget* shown = QApplication::activeModalWidget()) shown->raise();
        return {};
    }
    running = true;
    struct Done {
        // Resets the guard on every way out of choose().
        ~Done() { running = false; }
    } done;
    FileDialog* dialog = keptDialog().data();
    // A new dialog starts in the process's current folder; a kept dialog keeps the folder of its
    // last Ok.
    if (!dialog) dialog = new FileDialog;
    // Owned by the calling screen's window while it is shown over it.
    dialog->setParent(owner ? owner->window() : nullptr, dialog->windowFlags() | Qt::Dialog);
    dialog->setPattern(pattern);
    dialog->exec();

    FolderChoice choice;
    // mstrFlag is "ok" only after cmdOk_Click. showEvent, the rejected signal and cmdCancle_Click
    // all clear it.
    if (dialog->mstrFlag == QStringLiteral("ok")) {
        keptDialog() = dialog;
        choice.ok = true;
        choice.folder = dialog->dirPath();
        // "/home/u/data" becomes "/home/u/data/". The root "/" already ends in "/" and is left
        // unchanged.
        if (!choice.folder.endsWith(QLatin1Char('/'))) choice.folder += QLatin1Char('/');
        choice.fileCount = dialog->fileListCount();
        // An item that is current but not selected gives an empty selectedFile.
        if (QListWidgetItem* item = dialog->FileList->currentItem(); item && item->isSelected())
            choice.selectedFile = item->text();
    } else {
        keptDialog() = nullptr;
        // The next choose() builds a fresh dialog from the constructor.
        delete dialog;
    }
    return choice;
}

void FileDialog::setPattern(const FileListPattern& pattern) {
    mPattern = pattern;
    // The list is refreshed right away, so it already matches the new pattern before the dialog is
    // shown.
    refreshFileList();
}

void FileDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every activation starts without a choice.
    mstrFlag.clear();
    centreOnScreen(this);
    // Each show selects the chosen folder again and keeps following the model's loads until the
    // user clicks or types in the tree.
    mRevealPending = true;
    revealDirPath();
    refreshFileList();
}

void FileDialog::fillDriveList() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Invalid volumes are skipped. A root mounted more than once is listed once, and the roots
        // are sorted as strings.
        if (volume.isValid()) roots << volume.rootPath();
    }
    roots.removeDuplicates();
    roots.sort();
    // Clearing and adding items change the current index; the flag keeps DriveList_Change from
    // acting on those changes.
    mSettingDrive = true;
    DriveList->clear();
    for (const QString& root : roots) DriveList->addItem(root, root);
    mSettingDrive = false;
}

void FileDialog::selectDriveOf(const QString& path) {
    const QString root = volumeRootOf(path);
    int index = DriveList->findData(root);
    mSettingDrive = true;
    if (index < 0) {
        DriveList->addItem(root, root);
        index = DriveList->count() - 1;
    }
    DriveList->setCurrentIndex(index);
    mSettingDrive = false;
}

void FileDialog::setDirPath(const QString& path) {
    const QString clean = cleanPath(path);
    const QString root = volumeRootOf(clean);
    selectDriveOf(clean);
    // The model watches the whole volume while the view is rooted at the volume root, so the tree
    // shows that volume alone. The target folder may not be loaded yet, so revealDirPath may find
    // no index and wait for directoryLoaded.
    mModel->setRootPath(root);
    DirList->setRootIndex(mModel->index(root));
    mDirPath = clean;
    mRevealPending = true;
    revealDirPath();
    refreshFileList();
}

void FileDialog::revealDirPath() {
    const QModelIndex index = mModel->index(mDirPath);
    // An invalid index means the model has not read this far yet; the directoryLoaded handler
    // calls again later.
    if (!index.isValid()) return;
    DirList->setCurrentIndex(index);
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) DirList->expand(parent);
    DirList->expand(index);
    // Scrolled once the view has laid out the rows the expansion added.
    QTimer::singleShot(0, this, [this] {
        const QModelIndex current = mModel->index(mDirPath);
        if (current.isValid() && current == DirList->currentIndex()) DirList->scrollTo(current);
    });
}

void FileDialog::DirList_Change(const QString& path) {
    const QString clean = cleanPath(path);
    // Selecting the same folder again, for instance through revealDirPath's setCurrentIndex, does
    // not rebuild the list.
    if (clean == mDirPath) return;
    mDirPath = clean;
    refreshFileList();
}

void FileDialog::refreshFileList() {
    FileList->clear();
    // A non-empty fileType replaces List1's text. Otherwise List1 keeps its previous text, which
    // starts as "*.csv".
    if (!mPattern.fileType.isEmpty()) List1->item(0)->setText(mPattern.fileType);
    QStringList filters = mPattern.patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Worked example: "a.csv;;*.txt" gives the filters "a.csv" and "*.txt". Empty patterns fall
    // back to List1's text as the one filter.
    if (filters.isEmpty()) filters << List1->item(0)->text();
    // Name filters of QDir compare without regard to case unless told otherwise.
    const QStringList names = QDir(mDirPath).entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase);
    FileList->addItems(names);
}

int FileDialog::fileListCount() const {
    return FileList->count();
}

QStringList FileDialog::fileNames() const {
    QStringList names;
    for (int i = 0; i < FileList->count(); ++i) names << FileList->item(i)->text();
    return names;
}

void FileDialog::DriveList_Change() {
    if (mSettingDrive) return;
    // The folder before the switch, used to put the combo back if the user gives up.
    const QString remembered = mDirPath;
    const QString root = DriveList->currentData().toString();
    for (;;) {
        const QStorageInfo volume(root);
        const QDir dir(root);
        // All four checks must pass; a volume that exists but is not ready, such as a drive with
        // no medium, fails.
        if (volume.isValid() && volume.isReady() && dir.exists() && dir.isReadable()) {
            setDirPath(root);
            return;
        }
        const int answer = platform::MsgBox::show(
            QStringLiteral("Warning"), QStringLiteral("選択されたドライブにアクセスすることができません。"),
            platform::MsgIcon::Warning, platform::MsgButtons::RetryCancel);
        // Any answer except Retry, closing the box included, resets the combo to the remembered
        // folder's volume without running this slot again.
        if (answer != platform::vbRetry) {
            selectDriveOf(remembered);
            return;
        }
    }
}

void FileDialog::cmdOk_Click() {
    // choose() reads this flag after exec() returns.
    mstrFlag = QStringLiteral("ok");
    // Hidden, not discarded: the modal show returns to the caller.
    done(QDialog::Accepted);
}

void FileDialog::cmdCancle_Click() {
    mstrFlag.clear();
    done(QDialog::Rejected);
}

bool FileDialog::eventFilter(QObject* watched, QEvent* event) {
    // Once the user works in the folder list, it is no longer moved for them.
    if ((event->type() == QEvent::MouseButtonPress && watched == DirList->viewport()) ||
        (event->type() == QEvent::KeyPress && watched == DirList))
        mRevealPending = false;
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (receiver->window() != this) return false;
    QWidget* first = focusWidget() ? focusWidget() : this;
    // Handles the key only at the widget that has focus, so a key passed on to parent widgets is
    // not acted on twice.
    if (receiver != first) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter or Escape with Shift, Ctrl or Alt goes on unchanged.
    if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    const int k = key->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Escape) return false;
    const bool forward = k != Qt::Key_Escape;
    if (forward) {
        // Enter on a push button clicks it; Escape never clicks anything.
        if (auto* button = qobject_cast<QPushButton*>(receiver)) {
            button->click();
            return true;
        }
    }
    focusNextPrevChild(forward);
    // The key is consumed, so QDialog never sees Escape and does not reject the dialog because of
    // it.
    return true;
}

void InstallFolderChooser() {
    // The lambda adapts the static choose() to the callback that SetFolderChooser stores.
    SetFolderChooser(
        [](QWidget* owner, const FileListPattern& pattern) { return FileDialog::choose(owner, pattern); });
}
