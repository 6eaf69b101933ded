/*
 * Sets up the general ledger screen by handing LedgerScreen its form name, caption, report name
 * and a cleared subsidiary flag.
 */
#include "gui/books/prtSoukanjoMotocho.h"

prtSoukanjoMotocho::prtSoukanjoMotocho(QWidget* parent)
    : LedgerScreen({QStringLiteral("prtSoukanjoMotocho"), QStringLiteral("総勘定元帳"),
                    QStringLiteral("R_KANJYOMOTOTYO"), false},
                   parent) {}
