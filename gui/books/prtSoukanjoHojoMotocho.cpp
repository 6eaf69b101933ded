/*
 * Sets up the subsidiary ledger screen by handing LedgerScreen its form name, caption, report name
 * and a set subsidiary flag.
 */
#include "gui/books/prtSoukanjoHojoMotocho.h"

prtSoukanjoHojoMotocho::prtSoukanjoHojoMotocho(QWidget* parent)
    : LedgerScreen({QStringLiteral("prtSoukanjoHojoMotocho"), QStringLiteral("総勘定補助元帳"),
                    QStringLiteral("R_HOJOMOTOTYO"), true},
                   parent) {}
