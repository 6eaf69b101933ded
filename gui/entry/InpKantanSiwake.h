#pragma once
// The daily cash entry screen (title "ミルト入力"): one day voucher of the
// current company at a time, with
//   spdSS1  income accounts, one row per account (amount, description);
//   spdSS2  purchase and expense accounts, the same columns;
//   spdSS3  free journal lines (pattern, debit and credit account and
//           sub-account, amount, description), the row header "D" deletes a line;
// the day's totals and cash balance below, and buttons to register or delete
// the day and to move between days.
//
// Opening: the opener hands over what it opens on (DailyEntryContext), e.g.
//   auto* screen = new InpKantanSiwake(DailyEntryContext{"MainMenu", true, *range});
//   screen->showFrom(this);
// The load runs in one transaction: opened by a menu it first creates the
// missing day vouchers, and its range becomes the company's whole range read
// after them; then it shows the voucher range.maxDenCode and never leaves the
// range range.minDenCode..range.maxDenCode.
// When the load fails, the screen closes at its first activation and the
// opener is visible again. Closing (the back button or the window's close box)
// asks before unsaved edits are dropped, then makes the opener visible.
//
// Capacities of one day: 16 income accounts, 64 purchase and expense accounts,
// 128 free lines.
//
// The day itself is a Day (ledger/entry/day.h) held beside the grids: row r of
// the income grid shows day().income[r - 1], of the purchases and expenses grid
// day().expense[r - 1], of the free-line grid day().freeLines[r - 1]. The grids
// hold only what they show; an edit is written into the Day row of its grid row,
// a choice turned into its code by its place in the cell's list.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <vector>

#include "ledger/core/vouchers.h"
#include "ledger/entry/entrychoices.h"
#include "ledger/entry/day.h"
#include "ledger/entry/daytotals.h"
#include "platform/form.h"

class QLabel;
class QPushButton;
class QWidget;

namespace platform {
class ImDate;
class ImNumber;
class SpreadGrid;
}  // namespace platform


// What the daily entry opens on.
struct DailyEntryContext {
    QString callForm;       // the opener's screen name ("MainMenu", "prtSiwakeNikki")
    bool fromMenu = false;  // a menu: the missing day vouchers are created first
    VoucherRange range;     // the vouchers the screen moves between
};

class InpKantanSiwake : public platform::Form {
    Q_OBJECT
public:
    explicit InpKantanSiwake(DailyEntryContext context = {}, QWidget* parent = nullptr);
    const DailyEntryContext& context() const { return context_; }
    ~InpKantanSiwake() override;

    // The help button shows the data-entry manual through this hook, which the
    // program shell installs (the manual screen belongs to the shell). It is
    // given the daily entry as the opener to hide and show again. Without a
    // hook the help button is disabled.
    static void setManualOpener(std::function<void(QWidget* from)> opener);

    // Capacities of the load snapshots.
    static constexpr int kIncomeRows = 16;
    static constexpr int kExpenseRows = 64;
    static constexpr int kFreeRows = 128;

    // The voucher shown: DENCODE, DENNO, DENDAY.
    const std::array<QString, 3>& denpyo() const { return mstrDenpyo; }
    // False while the day on screen is not completely loaded (a failed move
    // that could not return to the previous day): such a day is neither
    // registered nor deleted.
    bool isDayLoaded() const { return mblnDayLoaded; }
    // True when the day has edits that registering would store.
    bool hasUnsavedEdits() const;
    // The day shown, with the user's edits.
    const Day& day() const { return mDay; }

    // Controls.
    QLabel* Label1;
    platform::ImDate* txtSyoriNen;
    QPushButton* cmdZenjitu;
    QPushButton* cmdYokujitu;
    platform::ImNumber* txtZenjituZandaka;
    QLabel* lblRate;
    platform::ImNumber* txtRate;
    QLabel* Label13;
    platform::SpreadGrid* spdSS1;
    QLabel* Label14;
    platform::SpreadGrid* spdSS2;
    QLabel* lblKanjokamoku;
    platform::SpreadGrid* spdSS3;
    platform::ImNumber* txtSyunyuGokei;
    platform::ImNumber* txtSiireGokei;
    platform::ImNumber* txtNyukinGokei;
    platform::ImNumber* txtSyukkinGokei;
    platform::ImNumber* txtHonjituRieki;
    platform::ImNumber* txtHonjituZandaka;
    QPushButton* cmdTouroku;
    QPushButton* cmdDelete;
    QPushButton* cmdBack;
    QPushButton* cmdQuestion;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(bool& cancel) override;

private:
    // Layout (InpKantanSiwake.cpp).
    void buildControls();
    QSize preferredSize() const;
    void buildGrids();
    void connectHandlers();
    void place_label_kanjokamoku();

    // Close and help (InpKantanSiwake.cpp).
    void cmdBack_Click();
    void cmdQuestion_Click();
    bool check_spread_change() const;
    void take_load_snapshot();
    bool askDropEdits(const QString& question);
    bool commitOpenEdits();

    // Loading (InpKantanSiwake_load.cpp).
    bool readCompany();
    bool show_day(const SiwakeData& voucher);
    bool set_start_spread();
    bool load_choice_lists();
    void set_spread_sheet12(platform::SpreadGrid* grid, const std::vector<DayRow>& rows);
    bool fill_free_line(int row);
    void set_blank_free_line(int row, bool patternTyped);
    bool set_loaded_sub_account(int row, int side);
    bool set_spread_Hojokamoku(int row, int side, const QString& holder);
    void showSubAccount(int row, int side);

    // Grid behaviour and free lines (InpKantanSiwake_grids.cpp).
    void spdSS1_Change(int row, int col);
    void spdSS2_Change(int row, int col);
    void spdSS3_Change(int row, int col);
    void freeLineChanged(int row, int col);
    void spdSS1_Advance(bool forward);
    void spdSS2_Advance(bool forward);
    void spdSS3_Advance(bool forward);
    void spdSS3_Click(int row, int col);
    void accountRowChanged(platform::SpreadGrid* grid, std::vector<DayRow>& rows, int row, int col);
    void choosePattern(int row);
    bool fillPatternSide(int row, const QString& kmcode, int side, const QString& missingMessage);
    void setFreeLineAccount(int row, int side, const AccountChoice* account);
    bool add_spread3_row(int row);
    void resetSubAccountLists(int fromRow);
    bool gokei_keisan();

    // Registration and deletion (InpKantanSiwake_register.cpp).
    void cmdTouroku_Click();
    void cmdDelete_Click();
    bool check_syori_nen();
    bool check_siwake_meisai_data3();
    bool checkShownDay();

    // Day navigation (InpKantanSiwake_navigate.cpp).
    bool load_day_data();
    void cmdZenjitu_Click();
    void cmdYokujitu_Click();
    void txtSyoriNen_LostFocus();
    void restoreDateBox();
    void focusFirstIncome();

    // Edit state.
    bool mblnChange = false;
    bool mblnDayLoaded = false;
    bool mblnLineDeleted = false;  // a free line was deleted since the load

    DailyEntryContext context_;
    std::array<QString, 4> mstrCompany;  // KISYU, KIMATU, SIINLDAY, AICODE
    std::array<QString, 3> mstrDenpyo;   // DENCODE, DENNO, DENDAY
    SiwakeData mvoucher;                 // the voucher as loaded
    bool mblnRateShown = false;

    // The day shown with the user's edits, and as loaded (or registered).
    Day mDay;
    Day mLoaded;
    // The free lines as loaded, and each line appended since as it was added,
    // by row: what an edit is measured against.
    std::vector<FreeLine> mFreeSnapshot;
    // The sub-accounts each free line's two sub-account cells offer, by row.
    std::vector<std::array<std::vector<SubAccountChoice>, 2>> mSubChoices;

    // Choices of the day loaded and the cell lists made of them, once per
    // load: every cell of a column shares its list.
    EntryChoices mChoices;
    QStringList mstrTekiyoList;
    QStringList mstrKamokuList;
    QStringList mstrPatternList;
    // The sub-accounts of each account the loaded lines name, read once per
    // load, with the cell list made of them.
    struct SubAccountOffer {
        std::vector<SubAccountChoice> subs;
        QStringList items;
    };
    std::map<QString, SubAccountOffer> mSubAccountOffers;
    ProfitChart mProfitChart;

    QWidget* mLabelHolder = nullptr;
    bool mblnSettingDate = false;
};
