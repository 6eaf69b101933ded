/*
 * Starts the program: without a valid edition in the arguments it prints the error and exits 2.
 * Otherwise it prepares the program, exits 1 if the main menu's start-up fails, and runs the event
 * loop.
 */
#include "app/application.h"
#include <cstdio>

#include "app/MainMenu.h"
#include "app/startup.h"
#include "kernel/edition.h"

int main(int argc, char** argv) {
    Application app(argc, argv);
    QString error;
    const std::optional<Edition> edition = EditionFromArguments(QCoreApplication::arguments(), &error);
    if (!edition) {
        std::fprintf(stderr, "ralvek: %s\n", qPrintable(error));
        return 2;
    }
    SetEdition(*edition);
    PrepareProgram();
    auto* menu = new MainMenu;
    if (menu->startUp() != MainMenu::StartOk) return 1;
    menu->show();
    return app.exec();
}
