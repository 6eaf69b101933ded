#pragma once
// The frame shared by the general ledger screen (prtSoukanjoMotocho) and the
// subsidiary ledger screen (prtSoukanjoHojoMotocho): a range of months and a
// range of accounts, 表示(R) (preview), 印刷(P) (print), データ表示(D) (the
// ledger line viewer for the first chosen account), もどる(X) and two help
// buttons.
//
// The input/output menu opens a screen with showFrom(menu); closing it makes
// the menu visible again. The load names the screen in gstrCallForm and fills
// the month lists (the fiscal year's months up to its closing month) and the
// account lists (ledger/books/ledgerbooks.h). An empty choice becomes the first
// (from-lists) or last (to-lists) entry when a button is pressed. The letter
// D opens the viewer even while データ表示(D) is still disabled; it is enabled
// once a preview or print reached the report. The general ledger's 表示 reads
// its first page while the screen answers; the screen's buttons wait until
// its preview opens. 表示 or 印刷 pressed while a work table's writer is still
// at work (one whose preview was closed rolls back) waits for it with the
// screen answering and its caption standing. The subsidiary ledger's 表示
// builds its book through the event loop with the screen answering (the
// caption standing meanwhile; other presses wait for it); closing the screen
// meanwhile ends the build at once. Both ledgers' 印刷 (PrintLedgerBook)
// build the book and cut its pages through the event loop, then write its
// PDF on a thread, with the screen answering and "印刷データを作成中..."
// standing until the file is handed to the print system (other presses wait
// for it); closing the screen meanwhile does not stop the print.

#include <QString>
#include <optional>

#include "gui/common/reportprinter.h"
#include "gui/common/screenparts.h"
#include "ledger/books/ledgerbooks.h"
#include "platform/form.h"

class QComboBox;
class QLabel;
class QPushButton;

struct LedgerScreenText {
    QString formName;    // "prtSoukanjoMotocho", written to gstrCallForm
    QString caption;     // window caption and title label
    QString reportName;  // "R_KANJYOMOTOTYO"
    bool subsidiary = false;
};

class LedgerScreen : public platform::Form {
    Q_OBJECT
public:
    ~LedgerScreen() override;

    const LedgerScreenText& texts() const { return text_; }

    // The range check run before every build; false after its warning.
    bool check_range();

    // The range the lists show now (after check_range).
    LedgerRange range() const;

    QLabel* Label1 = nullptr;
    QLabel* lblMessage = nullptr;  // the progress of 表示 and 印刷
    QLabel* Label4 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* cmbTaisyoNenTuki1 = nullptr;
    QComboBox* cmbTaisyoNenTuki2 = nullptr;
    QComboBox* cmbTaisyoKamoku1 = nullptr;
    QComboBox* cmbTaisyoKamoku2 = nullptr;
    QPushButton* cmdHyouji = nullptr;
    QPushButton* cmdInsatu = nullptr;
    QPushButton* cmdDataHyoji = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdQuestion = nullptr;
    QPushButton* Command1 = nullptr;

public slots:
    void cmdHyouji_Click();
    void cmdInsatu_Click();
    void cmdDataHyoji_Click();
    void cmdBack_Click();
    void cmdQuestion_Click();
    void Command1_Click();

protected:
    explicit LedgerScreen(LedgerScreenText text, QWidget* parent = nullptr);

    void Form_Load() override;

    // Builds the ledger's work tables for the range through ctx; false after
    // a message (shown here).
    bool build(const LedgerContext& ctx, const LedgerRange& range);
    // Previews (mode 0) or prints (mode 1) the range.
    void print_data(int mode);

private:
    LedgerScreenText text_;
    bool mblnDataHyoji = false;
    // 印刷's end: the file handed to the print system, or why not.
    void printEnded(BookPrinted printed);

    // The caption of a press that waits for a work table's writer.
    std::optional<ShownWhileBusy> waiting_;
    // The message of a 表示 or 印刷 whose book is built through the event loop.
    std::optional<ShownWhileBusy> building_;
};
