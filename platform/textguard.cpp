#include "platform/textguard.h"

#include <QLineEdit>

#include "platform/cp932.h"
#include "platform/msgbox.h"

namespace platform {

namespace {

int charLength(const QString& text, int pos) {
    return text[pos].isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate() ? 2 : 1;
}

}  // namespace

TextGuard::TextGuard(QLineEdit* edit) : QValidator(edit), edit_(edit) {
    before_ = edit->text();
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
    edit->setValidator(this);
}

void TextGuard::setAllowedCharacters(const QString& pattern) {
    allowed_ = pattern.isEmpty() ? QRegularExpression()
                                 : QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

QString TextGuard::fittingStart(const QString& text, int budget) {
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        const int len = charLength(text, i);
        const int bytes = cp932::byteLength(text.mid(i, len));
        if (used + bytes > budget) break;
        used += bytes;
        i += len;
    }
    return text.left(i);
}

QValidator::State TextGuard::validate(QString& input, int& pos) const {
    if (codeSetting_) return Acceptable;
    // The inserted part: what lies between the common start and the common end
    // of the text before and after the edit (a surrogate pair kept whole).
    // The cursor stands at the end of what was typed or pasted, so the text
    // after it is the unchanged end when it is the end of the text before:
    // taken from the cursor, a paste that begins like the text after it ("de"
    // pasted before "def") is found where it was put, not shifted past its
    // look-alike start. Otherwise the longest common start and end.
    int prefix = 0;
    int suffix = 0;
    const int shorter = int(std::min(before_.size(), input.size()));
    const qsizetype afterCursor = input.size() - pos;
    if (pos >= 0 && pos <= input.size() && afterCursor <= before_.size() &&
        QStringView(input).right(afterCursor) == QStringView(before_).right(afterCursor)) {
        suffix = int(afterCursor);
        const int limit = std::min(pos, int(before_.size()) - suffix);
        while (prefix < limit && before_.at(prefix) == input.at(prefix)) ++prefix;
    } else {
        while (prefix < shorter && before_.at(prefix) == input.at(prefix)) ++prefix;
        while (suffix < shorter - prefix &&
               before_.at(before_.size() - 1 - suffix) == input.at(input.size() - 1 - suffix)) {
            ++suffix;
        }
    }
    if (prefix > 0 && input.at(prefix - 1).isHighSurrogate()) --prefix;
    if (suffix > 0 && input.at(input.size() - suffix).isLowSurrogate()) --suffix;
    QString inserted = input.mid(prefix, input.size() - prefix - suffix);
    if (inserted.isEmpty()) return Acceptable;

    if (const std::optional<TextRefusal> refusal = refusedCharacter(inserted)) {
        if (edit_) showInputMessage(edit_, refusal->message);
        return Invalid;
    }
    if (!allowed_.pattern().isEmpty()) {
        for (int i = 0; i < inserted.size(); i += charLength(inserted, i)) {
            const QString ch = inserted.mid(i, charLength(inserted, i));
            if (allowed_.match(ch).hasMatch()) continue;
            if (edit_) showInputMessage(edit_, QStringLiteral("「%1」はこの欄には入力できません。").arg(ch));
            return Invalid;
        }
    }
    inserted = cp932Form(inserted);
    const QString kept = input.left(prefix) + input.right(suffix);
    QString after = input.left(prefix) + inserted + input.right(suffix);
    if (maxBytes_ > 0) {
        // An insertion that does not fit is refused whole, never cut: a
        // pasted text cut at the limit would be stored as if it were whole.
        const int bytes = cp932::byteLength(after);
        if (bytes > maxBytes_ && bytes > cp932::byteLength(before_)) {
            if (edit_) showInputMessage(edit_, limitMessage_.isEmpty() ? defaultLimitMessage() : limitMessage_);
            return Invalid;
        }
    }
    input = after;
    return Acceptable;
}

QString TextGuard::defaultLimitMessage() const {
    const QString name = edit_ ? edit_->accessibleName() : QString();
    return limitMessage(name, maxBytes_);
}

QString TextGuard::limitMessage(const QString& name, int maxBytes) {
    const QString limit = QStringLiteral("全角%1文字（半角%2文字）までです。").arg(maxBytes / 2).arg(maxBytes);
    const QString field = name.isEmpty() ? QStringLiteral("この欄") : QStringLiteral("「%1」").arg(name);
    return field + QStringLiteral("に入力できるのは") + limit +
           QStringLiteral("長すぎる入力は取り込まれませんでした。");
}

void showInputMessage(QWidget* w, const QString& message) {
    QPointer<QWidget> from(w);
    QMetaObject::invokeMethod(
        w,
        [from, message] {
            const QString title = from ? from->window()->windowTitle() : QString();
            MsgBox::show(title, message, MsgIcon::Warning);
        },
        Qt::QueuedConnection);
}

}  // namespace platform
