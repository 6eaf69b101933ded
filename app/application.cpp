#include "app/application.h"

#include "kernel/globals.h"
#include "platform/connection.h"
#include "platform/currency.h"
#include "platform/msgbox.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    // Levels open before this event belong to an action further out (one
    // waiting in a message box's event loop): they are its to close.
    const int depth = gcnKaikei ? gcnKaikei->transactionDepth() : 0;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        qCritical("an exception left an event handler: %s", e.what());
        EndFailedAction(&e, depth);
    } catch (...) {
        qCritical("an exception of no known type left an event handler");
        EndFailedAction(nullptr, depth);
    }
    return false;
}

void EndFailedAction(const std::exception* failure, int depth) {
    // Transactions of the action still open (begun without a guard object)
    // are rolled back: nothing half-done stays stored.
    while (gcnKaikei && gcnKaikei->transactionDepth() > depth) {
        if (!gcnKaikei->rollback()) break;
    }
    QString text;
    if (dynamic_cast<const CurrencyOverflow*>(failure)) {
        text = CurrencyOverflow::message();
    } else {
        text = QStringLiteral("予期しないエラーが発生したため、処理を中止しました。");
        if (failure) text += QStringLiteral("\r\n") + QString::fromLocal8Bit(failure->what());
    }
    platform::MsgBox::show(gstrSoftName, text, platform::MsgIcon::Warning);
}

void EndFailedAction(std::exception_ptr failure, int depth) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        EndFailedAction(&e, depth);
    } catch (...) {
        EndFailedAction(nullptr, depth);
    }
}
