#include "platform/typeahead.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

namespace platform {

namespace {

const QString kName = QStringLiteral("platform_typeahead");

// The combo box whose open list view is, or nullptr. The list sits in a
// popup frame whose parent is the combo box.
QComboBox* comboOfTypedList(QObject* view) {
    auto* list = qobject_cast<QAbstractItemView*>(view);
    if (!list || !list->parentWidget()) return nullptr;
    auto* combo = qobject_cast<QComboBox*>(list->parentWidget()->parentWidget());
    return combo && combo->view() == list ? combo : nullptr;
}

class TypeAhead : public QObject {
public:
    TypeAhead(QComboBox* combo, bool raiseActivated)
        : QObject(combo), watched_(combo), combo_(combo), raiseActivated_(raiseActivated) {
        setObjectName(kName);
        combo->installEventFilter(this);
    }

    // Events of the combo box (installed filter) and of its open list (handed
    // over by ListKeys, which sees them before the list's own handlers).
    bool handle(QEvent* event, bool inList) {
        // A combo box being destroyed is a plain widget by now (its focus goes
        // while ~QWidget runs): nothing to do. The check reads it as the
        // QObject it still is, never as the combo box it no longer is.
        if (!watched_ || !qobject_cast<QComboBox*>(watched_.data()) || combo_->isEditable()) return false;
        if (event->type() == QEvent::KeyPress) return key(static_cast<QKeyEvent*>(event), inList);
        if (event->type() == QEvent::FocusOut && !inList) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) finish();
        }
        if (event->type() == QEvent::Show && inList) typed_.clear();  // a list opened: a new search
        return false;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return handle(event, false); }

private:
    bool key(QKeyEvent* e, bool inList) {
        const int k = e->key();
        if (!inList && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
            finish();
            return false;
        }
        if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const QString text = e->text().normalized(QString::NormalizationForm_KC);
        if (text.isEmpty() || !text.at(0).isPrint()) return false;
        // A blank that starts a search opens the list, as Qt does.
        if (text.at(0).isSpace() && (typed_.isEmpty() || pause_.elapsed() > kTypeAheadPauseMs)) return false;
        if (!pause_.isValid() || pause_.elapsed() > kTypeAheadPauseMs) typed_.clear();
        pause_.restart();

        QAbstractItemView* list = combo_->view();
        const int current = inList ? list->currentIndex().row() : combo_->currentIndex();
        QString wanted = typed_ + text;
        int row = -1;
        if (!typed_.isEmpty()) row = find(wanted, std::max(current, 0));
        if (row < 0) {
            // A first key, or one that leads nowhere after the text typed:
            // the next item starting with it (stepping on when repeated).
            const QString single = text;
            row = find(single, current + 1);
            if (row >= 0) wanted = single;
        }
        if (row < 0) {
            QApplication::beep();
            return true;
        }
        typed_ = wanted;
        if (inList) {
            const QModelIndex index = combo_->model()->index(row, combo_->modelColumn(), combo_->rootModelIndex());
            list->setCurrentIndex(index);
            list->scrollTo(index);
        } else if (row != combo_->currentIndex()) {
            combo_->setCurrentIndex(row);
            shownByTyping_ = true;
        }
        return true;
    }

    // The first item from `from` on (wrapping round) whose text starts with text.
    int find(const QString& text, int from) const {
        const int n = combo_->count();
        for (int i = 0; i < n; ++i) {
            const int row = (from + i) % n;
            const QString item = combo_->itemText(row).normalized(QString::NormalizationForm_KC);
            if (item.startsWith(text, Qt::CaseInsensitive)) return row;
        }
        return -1;
    }

    // The typing ended: the item shown is the choice.
    void finish() {
        typed_.clear();
        if (!std::exchange(shownByTyping_, false) || !raiseActivated_) return;
        const int index = combo_->currentIndex();
        if (index < 0) return;
        const QPointer<QComboBox> combo = combo_;
        emit combo->activated(index);
        if (combo) emit combo->textActivated(combo->itemText(index));
    }

    QPointer<QObject> watched_;  // the combo box, while it lives
    QComboBox* combo_;           // the same, used once watched_ says it still is one
    bool raiseActivated_;
    QString typed_;
    QElapsedTimer pause_;
    bool shownByTyping_ = false;  // the current item was set by typing and not yet taken
};

// Hands the keys typed into an open list to its combo box's type-ahead. An
// application filter, so that a combo box's list is never made before Qt
// needs it (the list's frame is a window of its own).
class ListKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::Show) return false;
        if (!qobject_cast<QAbstractItemView*>(watched)) return false;
        QComboBox* combo = comboOfTypedList(watched);
        if (!combo) return false;
        auto* typeAhead = combo->findChild<TypeAhead*>(kName, Qt::FindDirectChildrenOnly);
        return typeAhead && typeAhead->handle(event, true);
    }
};

class ListWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* combo = qobject_cast<QComboBox*>(watched)) attachTypeAhead(combo, true);
        }
        return false;
    }
};

}  // namespace

void attachTypeAhead(QComboBox* combo, bool raiseActivated) {
    static ListKeys* listKeys = nullptr;
    if (!listKeys && qApp) {
        listKeys = new ListKeys(qApp);
        qApp->installEventFilter(listKeys);
    }
    if (!combo || combo->findChild<TypeAhead*>(kName, Qt::FindDirectChildrenOnly)) return;
    new TypeAhead(combo, raiseActivated);
}

void SearchListsAsTyped() {
    static ListWatch* watch = nullptr;
    if (watch || !qApp) return;
    watch = new ListWatch(qApp);
    qApp->installEventFilter(watch);
}

}  // namespace platform
