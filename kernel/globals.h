#pragma once
// Program-wide state, kept under the names the whole program uses for it.
// Lives in the kernel, below the engine and the screens. The start-up and the
// screens assign it; the engine assigns none of it and does not read the
// connection: its procedures take a LedgerContext, which the screens and the
// start-up make from gcnKaikei and the session's company
// (CurrentLedgerContext(), ledger/core/context.h). Of the engine, only the
// text backup and the previous year read the data folder (gstrDataPath). The
// current company, its loaded year and the companies to choose from are the
// session's (kernel/session.h: TheSession(), TheSession().companies()).

#include <QString>

#include "platform/connection.h"

// The one connection to the program's database (owned by the start-up).
extern platform::Connection* gcnKaikei;
// The screen that opened the current one, or the loaded book/statement screen's own name.
// A record only: screens get their opening context as constructor arguments and
// nothing decides on this name.
extern QString gstrCallForm;
// The data folder, with a trailing separator.
extern QString gstrDataPath;
// The application title: the title of nearly every message box.
extern QString gstrSoftName;
// The save/update menu's design caption (rebuilt by later screens after a period change).
extern QString gstrSaveMenuCaption;
