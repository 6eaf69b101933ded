#pragma once
// Program-wide state, kept under the names the whole program uses for it.
// Lives in the kernel, below the engine and the screens, so that the ledger
// engine can read the connection. The engine assigns none of it: the screens
// and the start-up do. The current company and its loaded year are the
// session's (kernel/session.h).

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
