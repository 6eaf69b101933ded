/*
 * Readies the report engine: UTF-8 character locale, every report registered, software name set,
 * calling form cleared, current year's session.
 */
#include "kernel/session.h"
#include "reports/prepareengine.h"

#include <clocale>

#include "kernel/edition.h"
#include "kernel/globals.h"
#include "reports/allreports.h"

void PrepareEngine() {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    reports::RegisterAllReports();
    gstrSoftName = EditionSoftName();
    gstrCallForm.clear();
    SwitchSession({.nowYear = true});
}
