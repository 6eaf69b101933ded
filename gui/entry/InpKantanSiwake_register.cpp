// Registration and deletion of the day shown, with the checks before them.

#include "gui/common/outcomeboxes.h"
#include "gui/entry/InpKantanSiwake.h"
#include "kernel/globals.h"
#include "kernel/values.h"
#include "ledger/core/context.h"
#include "ledger/core/vouchers.h"
#include "ledger/entry/dayregistration.h"
#include "platform/hourglass.h"
#include "platform/imdate.h"
#include "platform/imnumber.h"
#include "platform/msgbox.h"
#include "platform/spreadgrid.h"

namespace {

void warnRegister(const QString& text) {
    platform::MsgBox::show(gstrSoftName, text, platform::MsgIcon::Warning);
}

// The rate as typed: the double whose shortest text is the box's decimal text
// (110.1234 stays 110.1234, never its single-precision neighbour).
double rateValue(Currency rate) {
    return rate.toText().toDouble();
}

// A stored rate as the rate box shows it (four decimals).
Currency rateInBox(double rate) {
    return Currency::parse(RateText(rate)).value_or(Currency());
}

}  // namespace

// The date box: filled, a date, and within the input range KISYU..SIINLDAY.
bool InpKantanSiwake::check_syori_nen() {
    if (txtSyoriNen->isEmpty()) {
        platform::MsgBox::show(gstrSoftName, QStringLiteral("処理年月日を入力して下さい。"));
        return false;
    }
    if (!txtSyoriNen->hasValidDate()) {
        warnRegister(QStringLiteral("処理年月日を正しく入力して下さい。"));
        return false;
    }
    const QString day = txtSyoriNen->text();
    if (day < mstrCompany[0] || day > mstrCompany[2]) {
        warnRegister(QStringLiteral("処理年月日が伝票日付の入力範囲を超えています。"));
        return false;
    }
    return true;
}

// The day to register or delete is the one completely loaded and named by
// the date box.
bool InpKantanSiwake::checkShownDay() {
    if (!mblnDayLoaded) {
        warnRegister(QStringLiteral("この日のデータを正しく読み込めなかったため、登録・削除はできません。"));
        return false;
    }
    if (txtSyoriNen->text() != mstrDenpyo[2]) {
        warnRegister(QStringLiteral("処理年月日が表示中の伝票の日付と異なります。日付を確認して下さい。"));
        return false;
    }
    return true;
}

bool InpKantanSiwake::check_siwake_meisai_data3() {
    const QString message = CheckFreeLines(mDay.freeLines, ChangesOf(mLoaded, mDay));
    if (message.isEmpty()) return true;
    warnRegister(message);
    return false;
}

void InpKantanSiwake::cmdTouroku_Click() {
    if (!commitOpenEdits()) return;
    if (!check_syori_nen()) {
        txtSyoriNen->setFocus();
        return;
    }
    if (!checkShownDay()) return;
    if (mblnRateShown && txtRate->valueOrZero().isZero()) {
        warnRegister(QStringLiteral("為替レートが入力されていません。"));
        txtRate->setFocus();
        return;
    }
    if (!check_siwake_meisai_data3()) return;

    Day day = mDay;
    // The rate as read while the box still shows it (a converted rate keeps
    // all its digits), else as typed; a hidden box keeps the stored rate.
    day.rate = mvoucher.rate;
    if (mblnRateShown && txtRate->valueOrZero() != rateInBox(mvoucher.rate))
        day.rate = rateValue(txtRate->valueOrZero());
    Result<RegisteredDay> registered;
    {
        platform::Hourglass busy;
        registered = RegisterDay(CurrentLedgerContext(), day, ChangesOf(mLoaded, day));
    }
    ShowOutcome(registered.outcomes);
    if (!registered) return;
    // Each free line now names the line it stores, for the next registration.
    const std::vector<LineKey>& stored = registered->storedFreeLines;
    for (size_t i = 0; i < mDay.freeLines.size() && i < stored.size(); ++i) mDay.freeLines[i].stored = stored[i];
    mDay.rate = day.rate;
    mvoucher.rate = day.rate;
    if (registered->written) {
        mvoucher.dayZan = registered->closingBalance;
        mDay.unshownCash = registered->unshownCash;
        gokei_keisan();
    }
    warnRegister(QStringLiteral("データが正しく登録されました。"));
    txtSyoriNen->setFocus();
    mblnChange = false;
    take_load_snapshot();
}

void InpKantanSiwake::cmdDelete_Click() {
    if (!commitOpenEdits()) return;
    if (!checkShownDay()) return;
    const LedgerContext ctx = CurrentLedgerContext();
    const Result<bool> hasLines = DayHasLines(ctx, mstrDenpyo[0]);
    ShowOutcome(hasLines.outcomes);
    if (!hasLines) return;
    if (!*hasLines) {
        warnRegister(QStringLiteral("この伝票は存在しません"));
        return;
    }
    const QString question = QStringLiteral(
        "「OK」 ボタンを押すと、この日のデータが全て消えてしまいます！\r\n"
        "仕訳データを消すには、該当仕訳の一番左の 「D」 を押して下さい。\r\n\r\n"
        "この日のデータを削除しますか？");
    if (platform::MsgBox::show(gstrSoftName, question, platform::MsgIcon::Question,
                               platform::MsgButtons::OkCancel, 2) != platform::vbOK) {
        return;
    }
    Result<Done> deleted;
    {
        platform::Hourglass busy;
        deleted = DeleteDay(ctx, mstrDenpyo[0], mstrDenpyo[2], mvoucher.yDayZan);
    }
    ShowOutcome(deleted.outcomes);
    // The screen shows what the database holds now, deleted or not.
    SiwakeData voucher;
    if (CallShowingTold([&](const LedgerContext& ctx) { return GetSiwakeData(ctx, QStringLiteral("DENCODE"), mstrDenpyo[0], voucher); }) == 1) {
        txtSyoriNen->setText(voucher.denDay);
        show_day(voucher);
    } else {
        mblnDayLoaded = false;
        warnRegister(QStringLiteral("該当日付の伝票は存在しません。"));
    }
    if (deleted) mblnChange = false;
}
