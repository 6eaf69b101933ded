/*
 * A submenu of save and update tasks with seven buttons, each of which opens its own screen
 * through openScreen. The constructor numbers the captions one to seven in creation order. The
 * load sets the shared save-menu caption, runs the common load, and then renumbers by edition. The
 * auto-accounting edition places the bank import fifth, ahead of the payroll import and the
 * conversion; otherwise the bank import is hidden and the conversion becomes sixth. The payroll
 * import is enabled only when its ODBC data source opens, and each activation rewrites the
 * guidance text to match the conversion button.
 */
#include "app/SaveUpdateMenu.h"

#include <QPushButton>
#include <QSqlDatabase>

#include "gui/exchange/runBankDatain.h"
#include "gui/exchange/runDatain.h"
#include "gui/exchange/runDataout.h"
#include "gui/exchange/runInRuviz.h"
#include "gui/yearend/runBackUp.h"
#include "gui/yearend/runConverter.h"
#include "gui/yearend/runNenjiUpdate.h"
#include "kernel/edition.h"
#include "kernel/globals.h"

namespace {

const QString kDesignCaption = QStringLiteral("保存・更新処理");
// The ODBC data-source name that PayrollSourceAvailable tries to open.
const QString kPayrollSource = QStringLiteral("Kestrov Ruviz");

}  // namespace

SaveUpdateMenu::SaveUpdateMenu(QWidget* parent)
    : SubMenu(QStringLiteral("SaveUpdateMenu"), kDesignCaption, QStringLiteral("その他処理"), parent) {
    cmdBackUp = addMenuButton(QStringLiteral("cmdBackUp"), QStringLiteral("１）バックアップ処理"),
                              QStringLiteral("入力データのバックアップを行います。"));
    cmdNenjiUpdate = addMenuButton(QStringLiteral("cmdNenjiUpdate"), QStringLiteral("２）年次更新処理"),
                                   QStringLiteral("年次更新処理を行います。"));
    cmdOutData = addMenuButton(
        QStringLiteral("cmdOutData"), QStringLiteral("３）データ抽出処理"),
        QStringLiteral("月次の会計データを抽出し、ｻﾎﾟｰﾄｾﾝﾀｰとのﾃﾞｰﾀ交換を行います。（有料ｻﾎﾟｰﾄ）"));
    cmdInData =
        addMenuButton(QStringLiteral("cmdInData"), QStringLiteral("４）データ取込処理"),
                      QStringLiteral("ｻﾎﾟｰﾄｾﾝﾀｰから送信されたﾃﾞｰﾀを取り込みいたします。（有料ｻﾎﾟｰﾄ）"));
    cmdInRuvizData = addMenuButton(QStringLiteral("cmdInRuvizData"), QStringLiteral("５）給与データ取込処理"),
                                   QStringLiteral("【Ralvek給与】ソフトのデータの取り込みを行います。"));
    cmdInBankData = addMenuButton(QStringLiteral("cmdInBankData"), QStringLiteral("６）銀行データ取込処理"),
                                  QStringLiteral("銀行CSVデータの取り込みを行います。"));
    cmdConverter = addMenuButton(QStringLiteral("cmdConverter"), QStringLiteral("７）データ変換処理"),
                                 QStringLiteral("日本語版と中国語版の会計データの変換を行います。"));

    connect(cmdBackUp, &QPushButton::clicked, this, &SaveUpdateMenu::cmdBackUp_Click);
    connect(cmdNenjiUpdate, &QPushButton::clicked, this, &SaveUpdateMenu::cmdNenjiUpdate_Click);
    connect(cmdOutData, &QPushButton::clicked, this, &SaveUpdateMenu::cmdOutData_Click);
    connect(cmdInData, &QPushButton::clicked, this, &SaveUpdateMenu::cmdInData_Click);
    connect(cmdInRuvizData, &QPushButton::clicked, this, &SaveUpdateMenu::cmdInRuvizData_Click);
    connect(cmdInBankData, &QPushButton::clicked, this, &SaveUpdateMenu::cmdInBankData_Click);
    connect(cmdConverter, &QPushButton::clicked, this, &SaveUpdateMenu::cmdConverter_Click);
}

// Three paragraphs, each followed by a blank line (CR LF CR LF); the conversion sentence is
// appended last, with no trailing break, only when converterOffered is true.
QString SaveUpdateMenu::ReadMeText(bool converterOffered) {
    QString text = QStringLiteral(
        "データバックアップは、毎日のデータ入力後に取る様にして下さい。\r\n\r\n"
        "年度がわりには、年次更新処理を選択します。\r\n\r\n"
        "【Ralvek給与】のデータ取り込みには、給与データ取込処理を選択して下さい。\r\n\r\n");
    if (converterOffered)
        text +=
            QStringLiteral("中国語版の会計ソフトとデータをやり取るには、データ変換処理を選択して下さい。");
    return text;
}

// Opens a throwaway QODBC connection under a fixed name with an empty user and password. The
// result is true only if the driver is valid and the open succeeds. The connection is closed and
// removed on every call, so a second call can register the same name again.
bool SaveUpdateMenu::PayrollSourceAvailable() {
    const QString connectionName = QStringLiteral("ralvek_payroll_probe");
    bool opened = false;
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
        // The bare data-source name: the driver adds "DSN=" itself.
        probe.setDatabaseName(kPayrollSource);
        // isValid is false when the QODBC driver cannot be loaded; the open is then not attempted
        // and the result is false.
        opened = probe.isValid() && probe.open(QString(), QString());
        probe.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return opened;
}

void SaveUpdateMenu::Form_Load() {
    gstrSaveMenuCaption = kDesignCaption;
    loadCommon();
    // The data import is re-enabled on every load, whatever state it was left in.
    cmdInData->setEnabled(true);
    if (IsAutoAccountingEdition()) {
        // The bank import comes fifth, before the payroll import.
        placeMenuButton(cmdInBankData, 4);
        cmdInBankData->setText(QStringLiteral("５）銀行データ取込処理"));
        cmdInBankData->setVisible(true);
        cmdInRuvizData->setText(QStringLiteral("６）給与データ取込処理"));
        cmdConverter->setText(QStringLiteral("７）データ変換処理"));
        // The tab chain follows the new visual order. Without it, tabbing would follow creation
        // order, where the bank import comes after the payroll import.
        setTabOrder(cmdInData, cmdInBankData);
        setTabOrder(cmdInBankData, cmdInRuvizData);
        setTabOrder(cmdInRuvizData, cmdConverter);
    } else {
        // No bank import; the conversion moves up into its place.
        cmdInBankData->setVisible(false);
        cmdConverter->setText(QStringLiteral("６）データ変換処理"));
    }
    // The probe runs on every load, so a data source added or removed between loads shows the next
    // time the menu loads.
    cmdInRuvizData->setEnabled(PayrollSourceAvailable());
    setLoaded(true);
}

void SaveUpdateMenu::Form_Activate() {
    // isHidden reports only an explicit hide. The text therefore follows the edition's choice even
    // while the menu is not yet on screen, where isVisible would be false.
    setReadMe(ReadMeText(!cmdConverter->isHidden()));
}

void SaveUpdateMenu::cmdBackUp_Click() {
    openScreen<runBackUp>();
}

void SaveUpdateMenu::cmdNenjiUpdate_Click() {
    openScreen<runNenjiUpdate>();
}

void SaveUpdateMenu::cmdOutData_Click() {
    openScreen<runDataout>();
}

void SaveUpdateMenu::cmdInData_Click() {
    openScreen<runDatain>();
}

void SaveUpdateMenu::cmdInRuvizData_Click() {
    openScreen<runInRuviz>();
}

void SaveUpdateMenu::cmdInBankData_Click() {
    openScreen<runBankDatain>();
}

void SaveUpdateMenu::cmdConverter_Click() {
    openScreen<runConverter>();
}
