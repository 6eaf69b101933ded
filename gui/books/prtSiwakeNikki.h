#pragma once
// The journal book screen (caption "仕訳日記帳"): the user chooses a range of day
// vouchers in two lists of their dates and previews (表示(R)) or prints
// (印刷(P)) the journal book of that range, or opens the range in the daily
// entry to correct it (修正(E)); もどる(X) closes the screen and the menu that
// opened it is visible again.
//
// The lists hold the current company's day vouchers up to the closing day, in
// date order; an entry shows the date and keeps the voucher number. Nothing is
// chosen at first: an unchosen start is the first voucher, an unchosen end the
// last one, and the entry used is shown as chosen from then on. Without any
// voucher every action shows "仕訳伝票が存在しません". The daily entry opened by
// 修正(E) returns here; the lists are not reloaded.
//
// 表示 builds its book without holding the screens (PreviewJournalBook): the
// caption "仕訳日記帳作成中！！" and the hourglass stand while the work table is
// written, the preview then opens at its first page and cuts the rest as the
// event loop runs; until the preview opens, the screen's actions do nothing.
// 印刷 (PrintJournalBook) builds the table the same way and cuts the pages
// as the event loop runs, then writes the PDF on a thread, the message
// "印刷データを作成中..." standing until the file is handed to the print
// system; closing the screen meanwhile does not stop the print.
// An action pressed while a work table's writer is still at work (one whose
// preview closed rolls back) waits for it with the screen answering.

#include <optional>

#include "gui/common/screenparts.h"
#include "ledger/books/journalbook.h"
#include "platform/form.h"

class QComboBox;
class QLabel;
class QPushButton;

class prtSiwakeNikki : public platform::Form {
    Q_OBJECT
public:
    explicit prtSiwakeNikki(QWidget* parent = nullptr);
    ~prtSiwakeNikki() override;

    // The help box's text.
    static QString helpText();

    QLabel* Label1 = nullptr;
    QLabel* lblMessage = nullptr;  // the progress of 表示 and 印刷
    QLabel* Label5 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* cmbTaisyoHizuke1 = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* cmbTaisyoHizuke2 = nullptr;
    QPushButton* cmdHyouji = nullptr;
    QPushButton* cmdInsatu = nullptr;
    QPushButton* cmdSyusei = nullptr;
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdQuestion = nullptr;

public slots:
    void cmdHyouji_Click();
    void cmdInsatu_Click();
    void cmdSyusei_Click();
    void cmdBack_Click();
    void cmdQuestion_Click();

protected:
    void Form_Load() override;

private:
    // The chosen range after the range check, or false after its message.
    bool InputCheck(JournalRange& range);
    void PrintShiwakeDen(int mode);
    // A 表示 or 印刷 is building its book (until its preview opens, or it is printed).
    bool building() const;

    // The progress caption and the hourglass of a 表示 or 印刷 still building.
    std::optional<ShownWhileBusy> busy_;
};
