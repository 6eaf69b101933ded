/*
 * The title starts as the accounting edition's name until start-up assigns one.
 */
#include "kernel/globals.h"

platform::Connection* gcnKaikei = nullptr;
QString gstrCallForm;
QString gstrDataPath;
QString gstrSoftName = QStringLiteral("Ralvek");
QString gstrSaveMenuCaption;
