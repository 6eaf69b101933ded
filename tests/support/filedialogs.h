#pragma once
// Answers a file dialog the code under test opens modally: a timer looks for
// the visible dialog and accepts it from inside its event loop. Header only.

#include <QApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <QString>
#include <QTimer>

namespace testenv {

// Answers the next file dialog: the folder chosen, the name it suggests kept.
inline void answerFileDialog(const QString& folder) {
    QTimer::singleShot(20, [folder] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            dialog->setDirectory(folder);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            return;
        }
        answerFileDialog(folder);
    });
}

}  // namespace testenv
