#pragma once
// Whether a screen shows every caption whole: each visible label, button,
// option and check box of a window is at least as large as its text needs,
// so that nothing is cut at its edge. A word-wrapped label passes when all
// of its wrapped lines fit in its height; strictly, it must also show each
// of its own lines on one line (no caption broken in the middle of a
// phrase), unless it is named as prose that may wrap. Header only.

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QStringList>
#include <QWidget>
#include <climits>

namespace captions {

// The width and height a text needs on one line per line break.
inline QSize unwrappedSize(const QWidget* w, const QString& text) {
    return QFontMetrics(w->font()).boundingRect(QRect(0, 0, INT_MAX / 2, INT_MAX / 2), Qt::TextExpandTabs, text).size();
}

inline QString describe(const QWidget* w, const QString& text, const QString& what) {
    return QStringLiteral("%1 \"%2\": %3 (%4x%5)")
        .arg(w->objectName(), text, what)
        .arg(w->width())
        .arg(w->height());
}

// The captions of the window that are not shown whole, one line each.
// strict: every label but those named in mayWrap shows its text on its own
// lines, unwrapped.
inline QStringList cutCaptions(const QWidget* window, bool strict, const QStringList& mayWrap = {}) {
    QStringList faults;
    const auto visible = [window](const QWidget* w) { return w->isVisibleTo(window) && w->isVisible(); };
    for (const QLabel* l : window->findChildren<QLabel*>()) {
        const QString text = l->text();
        if (!visible(l) || text.trimmed().isEmpty() || l->textFormat() == Qt::RichText) continue;
        const QRect room = l->contentsRect();
        const QSize whole = unwrappedSize(l, text);
        if (l->wordWrap()) {
            if (l->heightForWidth(l->width()) > l->height())
                faults << describe(l, text, QStringLiteral("wrapped lines cut off"));
            else if (strict && !mayWrap.contains(l->objectName()) && room.width() < whole.width())
                faults << describe(l, text, QStringLiteral("wrapped, needs %1 px").arg(whole.width()));
        } else if (room.width() < whole.width() || room.height() < whole.height()) {
            faults << describe(l, text, QStringLiteral("needs %1x%2").arg(whole.width()).arg(whole.height()));
        }
    }
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        const QString text = b->text();
        if (!visible(b) || text.isEmpty()) continue;
        // A tool button showing only its icon keeps its text for tooltips
        // and screen readers (the date box's calendar).
        if (const auto* t = qobject_cast<const QToolButton*>(b); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        // Options and check boxes draw their text beside the indicator
        // (their size hint asks for both); push buttons inside their frame.
        const QSize whole = unwrappedSize(b, QString(text).remove(QLatin1Char('&')));
        const int needWidth = qobject_cast<const QRadioButton*>(b) || qobject_cast<const QCheckBox*>(b)
                                  ? b->sizeHint().width()
                                  : whole.width();
        if (b->width() < needWidth || b->height() < whole.height())
            faults << describe(b, text, QStringLiteral("needs %1x%2").arg(needWidth).arg(whole.height()));
    }
    return faults;
}

}  // namespace captions
