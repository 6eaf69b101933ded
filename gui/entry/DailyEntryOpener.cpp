/*
 * Opens the daily entry screen, modeless, from a menu or a book screen: each entry point builds a
 * context, records the caller in gstrCallForm and hands its opener to the new screen.
 */
#include "gui/entry/DailyEntryOpener.h"

#include "gui/entry/InpKantanSiwake.h"
#include "kernel/globals.h"

namespace {

void show(QWidget* opener, DailyEntryContext context) {
    gstrCallForm = context.callForm;
    auto* screen = new InpKantanSiwake(std::move(context));
    screen->showFrom(opener);
}

}  // namespace

void ShowDailyEntry(QWidget* opener, const QString& callForm, const VoucherRange& range) {
    show(opener, DailyEntryContext{callForm, true, range});
}

void ShowDailyEntryOnRange(QWidget* opener, const QString& callForm, const QString& minDenCode,
                           const QString& maxDenCode) {
    // False marks a book screen's opening: Form_Load then skips creating missing day vouchers and
    // keeps this range as given.
    show(opener, DailyEntryContext{callForm, false, VoucherRange{minDenCode, maxDenCode}});
}
