#pragma once
// What a user sees of a screen's long work at the moment it hands over: when
// a report's preview window shows, and when a message box comes, whether the
// hourglass stands ("busy" or "arrow") and what the screen's progress label
// shows ("-" when hidden). Header only.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStringList>

#include "platform/msgbox.h"
#include "platform/reportengine.h"

namespace busyseen {

inline QString state(const QLabel* progress) {
    const QCursor* c = QApplication::overrideCursor();
    const bool busy = c && c->shape() == Qt::WaitCursor;
    const bool shown = progress && progress->isVisible();
    return QStringLiteral("%1 %2").arg(busy ? QStringLiteral("busy") : QStringLiteral("arrow"),
                                       shown ? progress->text() : QStringLiteral("-"));
}

// Answers the events posted to it: a test posts a QEvent::User and sees
// whether the event loop reached it while the screen works.
class Probe : public QObject {
public:
    bool answered = false;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        answered = true;
        return true;
    }
};

// Records the state at each preview shown and each message box (answered
// with its default) while it lives.
class Watch : public QObject {
public:
    explicit Watch(QLabel* progress) : progress_(progress) {
        qApp->installEventFilter(this);
        platform::MsgBox::setResponder([this](const platform::MsgRequest& r) {
            seen << QStringLiteral("message: ") + state(progress_);
            return r.buttons == platform::MsgButtons::YesNo ? int(platform::vbNo) : int(platform::vbOK);
        });
    }
    ~Watch() override {
        platform::MsgBox::setResponder({});
        qApp->removeEventFilter(this);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    QStringList seen;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && qobject_cast<platform::report::Preview*>(o))
            seen << QStringLiteral("preview: ") + state(progress_);
        return false;
    }

private:
    QPointer<QLabel> progress_;
};

}  // namespace busyseen
