#pragma once
// The program's application object. Every screen action (a click, a key, a
// slot run by a signal, a timer) starts from an event that notify() hands
// out, so notify() is the one guard at the top of every action: an exception
// that leaves an action (a sum beyond what an amount holds, a failure no
// screen expected) is turned into a message, the transaction left open on the
// program's connection is rolled back, and the program goes on with what is
// stored. The functions a screen calls give their own messages; this guard is
// for whatever gets past them.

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
