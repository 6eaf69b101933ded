#pragma once
// The program's application object. Screen actions end their own failures:
// every slot a screen connects runs through platform::runAction, whose guard
// (installed by PrepareProgram: EndFailedAction) rolls back what the action
// left open on the program's connection and shows the message, inside the
// slot's frame. notify() is the last resort for an exception that still gets
// out of an event handler (one no screen connected): it logs it, ends the
// action the same way, and the program goes on with what is stored.

#include <QApplication>
#include <exception>

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What the guard does with an exception (null: one of no known type): rolls
// back the transaction levels opened on gcnKaikei beyond depth and shows the
// message.
void EndFailedAction(const std::exception* failure, int depth = 0);
// The same for a caught exception of any type (the screen actions' guard).
void EndFailedAction(std::exception_ptr failure, int depth);
