#pragma once
// The bank statement import screen runBankDatain ("銀行データ取込処理"),
// opened from the save/update menu in the automatic-accounting edition: the
// bank account the statement posts against and, where that account has
// sub-accounts, the sub-account (the import asks for either when it is not
// chosen; a single account is chosen from the start), a start button that
// asks for the statement file (CSV or UTF-16 text) and imports it
// (ledger/exchange/bankimport.h), and a back button. The start does nothing
// while an import (its chooser included) is already running.

#include "platform/form.h"

class QComboBox;
class QLabel;
class QPushButton;

class runBankDatain : public platform::Form {
    Q_OBJECT
public:
    explicit runBankDatain(QWidget* parent = nullptr);

    QLabel* lbl1 = nullptr;
    QLabel* lblReadMe = nullptr;
    QLabel* lbl4 = nullptr;
    QComboBox* cmbBank = nullptr;
    QLabel* lbl5 = nullptr;
    QComboBox* cmbHojo = nullptr;  // the chosen account's sub-accounts
    QLabel* lblMessage = nullptr;
    QPushButton* cmdStr = nullptr;
    QPushButton* cmdBack = nullptr;

    // The KOCODE the import posts against (empty while no account is listed).
    const QString& bankAccount() const { return mBankAccount; }
    // The HOKOCODE of the chosen sub-account (empty: none chosen, or none).
    QString bankSubAccount() const;

public slots:
    void cmbBank_Click(int index);
    void cmdStr_Click();
    void cmdBack_Click();

protected:
    void Form_Load() override;

private:
    void listSubAccounts();

    QString mFirstDay;  // KISYU
    QString mLastDay;   // SIINLDAY
    QString mBankAccount;
    bool mImporting = false;  // cmdStr_Click is running
};
