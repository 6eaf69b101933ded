/*
 * Finds the settings menu for the set-up screens: the provider, held in one function-local static,
 * answers first; otherwise top-level widgets are searched by object name.
 */
#include "gui/common/settingsmenu.h"

#include <QApplication>
#include <QWidget>

namespace {
SettingsMenuProvider& provider() {
    static SettingsMenuProvider installed;
    return installed;
}
}  // namespace

void SetSettingsMenuProvider(SettingsMenuProvider p) {
    provider() = std::move(p);
}

QWidget* TheSettingsMenu() {
    // A provider that returns null ends the lookup here; no name search follows.
    if (provider()) return provider()();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("SyokiSetMenu")) return w;
    }
    return nullptr;
}
