/*
 * Keeps the editing copies behind the description and batch-journal pattern screens. load and
 * LoadPatternCopy empty a work table and copy one company's rows into it. The edit functions
 * change only that work table, and writeBack and WriteBackPatterns replace the company's stored
 * rows from it. TekiyoList mirrors WK_TEKIYO in memory, and each of its edits writes the table
 * first and changes entries_ only after that write succeeded. runTogether and hasRows hold the
 * shared transaction and row-test steps, and TypeAhead keeps the prefix and completion of one list
 * box between text changes.
 */
#include "ledger/setup/patternbook.h"

#include <set>

#include "ledger/core/chartcodes.h"
#include "ledger/core/rowwriters.h"
#include "platform/connection.h"

namespace {

// A refusal shown in a plain box: an OK button and no icon.
Outcome plainRefusal(const QString& text) {
    Outcome o = Failure(text);
    o.icon = platform::MsgIcon::None;
    return o;
}

// where is the step name shown in the message's parentheses; patternFailure below builds the same
// message for WK_SI_PATTERN.
QString tekiyoFailure(const char* where) {
    return QStringLiteral("WK_TEKIYOマスタのアクセス中にエラーが発生しました(%1)。").arg(QLatin1String(where));
}

QString patternFailure(const char* where) {
    return QStringLiteral("WK_SI_PATTERNマスタのアクセス中にエラーが発生しました(%1)。").arg(QLatin1String(where));
}

// Runs the statements in one transaction; false (rolled back) at the first failure.
bool runTogether(const LedgerContext& ctx,
                 const std::vector<std::pair<QString, platform::Params>>& statements) {
    // No connection counts as a failure before any statement runs.
    if (!ctx.cn) return false;
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) return false;
    // The loop stops at the first failed statement, so later statements never run and commit is
    // never reached.
    for (const auto& [sql, params] : statements)
        if (!ctx.cn->exec(sql, params)) return false;
    return tx.commit();
}

// A scalar with no value is a failed read and tells failure; a null value is taken as no row, and
// any other value as a row.
Result<bool> hasRows(const LedgerContext& ctx, const QString& sql, const QString& failure) {
    std::optional<QVariant> v;
    if (ctx.cn) v = ctx.cn->scalar(sql);
    if (!v) {
        ctx.fail(failure);
        return ctx.failed<bool>();
    }
    return ctx.result(!v->isNull());
}

}  // namespace

// ---- Descriptions

QString FormatTekiNo(int number) {
    // The width 3 is a minimum: 7 gives "007", 1000 gives "1000".
    return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

Result<Done> TekiyoList::load(const LedgerContext& ctx) {
    // The list is cleared before reading so a reload never keeps old entries, and cleared again on
    // failure so a half-read list is never left behind.
    entries_.clear();
    // The DELETE has no CID condition, so every row of the work table goes before the company's
    // rows are copied in.
    bool ok = runTogether(ctx, {{QStringLiteral("DELETE FROM WK_TEKIYO"), {}},
                                {QStringLiteral("INSERT INTO WK_TEKIYO (CID, TEKINO, TENAME)"
                                                " SELECT CID, TEKINO, TENAME FROM T_TEKIYO WHERE CID = ?"),
                                 {ctx.cid}}});
    if (ok) {
        const auto rows =
            ctx.cn->query(QStringLiteral("SELECT TEKINO, TENAME FROM WK_TEKIYO ORDER BY TEKINO"));
        ok = rows.has_value();
        if (ok)
            for (const auto& row : *rows) entries_.push_back({row.text("TENAME"), int(row.text("TEKINO").toInt())});
    }
    if (!ok) {
        entries_.clear();
        ctx.fail(tekiyoFailure("msFormInit"));
        return ctx.failed();
    }
    return ctx.done();
}

QStringList TekiyoList::texts() const {
    QStringList out;
    for (const auto& e : entries_) out << e.text;
    return out;
}

int TekiyoList::find(const QString& text) const {
    // Only the argument is trimmed; entries are compared exactly, and with duplicate texts the
    // first one wins.
    const QString wanted = text.trimmed();
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].text == wanted) return int(i);
    return -1;
}

QString TekiyoList::nextNumber() const {
    std::set<int> used;
    for (const auto& e : entries_) used.insert(e.number);
    // For numbers {1, 2, 4} the loop stops at 3 and returns "003"; gaps left by deletions are
    // reused before the list grows past its highest number.
    int n = 1;
    while (used.count(n)) ++n;
    return FormatTekiNo(n);
}

std::optional<QString> TekiyoList::inputError(EditMode mode, const QString& typed, const QString& chosen) const {
    const QString refusal = QStringLiteral("摘要名称を入力して下さい。");
    // Register only needs a non-empty text not yet listed; correct needs chosen to name an entry
    // and typed to be new; delete needs typed to equal chosen.
    if (typed.trimmed().isEmpty()) return refusal;
    if (mode != EditMode::Register) {
        if (chosen.trimmed().isEmpty() || find(chosen) < 0) return refusal;
        // The two are compared untrimmed, so a blank on either side alone refuses the delete.
        if (mode == EditMode::Delete && chosen != typed) return refusal;
    }
    // A text already in the list, the unchanged text of the one corrected included.
    if (mode != EditMode::Delete && find(typed) >= 0) return refusal;
    return std::nullopt;
}

Result<Done> TekiyoList::apply(const LedgerContext& ctx, EditMode mode, const QString& typed,
                               const QString& chosen) {
    const auto fail = [&ctx] {
        ctx.fail(tekiyoFailure("cmdTouroku_Click"));
        return ctx.failed();
    };
    if (!ctx.cn) return fail();
    const QString text = typed.trimmed();
    if (mode == EditMode::Register) {
        // The number is taken before the write so that the stored row and the new entry share it.
        const QString number = nextNumber();
        platform::Transaction tx(*ctx.cn);
        // The row's fields in order: an empty first field, the company, the number, and the
        // trimmed text.
        if (!WriteTekiyoTable(ctx, {QString(), ctx.cid, number, text}, QStringLiteral("WK_TEKIYO")) ||
            !tx.commit())
            return fail();
        // entries_ grows only after the commit succeeded, so a failed write leaves the list as it
        // was.
        entries_.push_back({text, number.toInt()});
        return ctx.done();
    }
    const int i = find(chosen);
    if (i < 0) return fail();
    // The number is formatted again so that the WHERE compares the same text FormatTekiNo produced
    // on register, e.g. entry number 5 becomes "005".
    const QString number = FormatTekiNo(entries_[size_t(i)].number);
    const bool ok =
        mode == EditMode::Delete
            ? ctx.cn->exec(QStringLiteral("DELETE FROM WK_TEKIYO WHERE CID = ? AND TEKINO = ?"),
                           {ctx.cid, number})
            : ctx.cn->exec(QStringLiteral("UPDATE WK_TEKIYO SET TENAME = ? WHERE CID = ? AND TEKINO = ?"),
                           {StoredText(text), ctx.cid, number});
    if (!ok) return fail();
    // erase shifts later entries down, so indexes found before this call no longer hold.
    if (mode == EditMode::Delete)
        entries_.erase(entries_.begin() + i);
    else
        entries_[size_t(i)].text = text;
    return ctx.done();
}

Result<Done> TekiyoList::writeBack(const LedgerContext& ctx) {
    // Only this company's T_TEKIYO rows are deleted and inserted again; the insert reads the work
    // copy in TEKINO order.
    if (runTogether(
            ctx, {{QStringLiteral("DELETE FROM T_TEKIYO WHERE CID = ?"), {ctx.cid}},
                  {QStringLiteral("INSERT INTO T_TEKIYO (CID, TEKINO, TENAME)"
                                  " SELECT CID, TEKINO, TENAME FROM WK_TEKIYO WHERE CID = ? ORDER BY TEKINO"),
                   {ctx.cid}}}))
        return ctx.done();
    ctx.fail(tekiyoFailure("msLeaveForm"));
    return ctx.failed();
}

Result<bool> TekiyoCopyHasRows(const LedgerContext& ctx) {
    return hasRows(ctx, QStringLiteral("SELECT CID FROM WK_TEKIYO LIMIT 1"),
                   tekiyoFailure("cmdHyouji_Click"));
}

// ---- Batch-journal patterns

namespace {
const QString kPatternColumns = QStringLiteral("CID, KRCODE, KSCODE, SINAME, TENAME, SETID, SETPT");
}

Result<Done> LoadPatternCopy(const LedgerContext& ctx) {
    // As in load, the DELETE has no CID condition and empties the whole work table before the
    // company's patterns are copied in.
    if (runTogether(
            ctx, {{QStringLiteral("DELETE FROM WK_SI_PATTERN"), {}},
                  {QStringLiteral("INSERT INTO WK_SI_PATTERN (%1) SELECT %1 FROM T_SI_PATTERN WHERE CID = ?")
                       .arg(kPatternColumns),
                   {ctx.cid}}}))
        return ctx.done();
    ctx.fail(patternFailure("msFormInit"));
    return ctx.failed();
}

std::optional<QStringList> PatternAccountEntries(const LedgerContext& ctx) {
    if (!ctx.cn) return std::nullopt;
    const auto rows = ctx.cn->query(
        QStringLiteral("SELECT KMCODE, KANNAME FROM T_KANJO"
                       " WHERE KMCODE <> '' AND KOCODE NOT IN (?, ?, ?)"
                       " AND SYORIKBN = '0' AND SIYOU = 'Y' ORDER BY KMCODE"),
        {QString::fromLatin1(chart::kMaterialsSubtotal), QString::fromLatin1(chart::kCostOfSalesSubtotal),
         QString::fromLatin1(chart::kRetiredCode362)});
    if (!rows) return std::nullopt;
    QStringList out;
    // Each entry is the number, one blank and the name, e.g. "101 Cash"; AccountNumberOf takes the
    // number back from this form.
    for (const auto& row : *rows) out << row.text(0) + QLatin1Char(' ') + row.text(1);
    return out;
}

std::optional<QStringList> PatternDescriptionEntries(const LedgerContext& ctx) {
    if (!ctx.cn) return std::nullopt;
    const auto rows =
        ctx.cn->query(QStringLiteral("SELECT TENAME FROM T_TEKIYO WHERE CID = ? ORDER BY TEKINO"), {ctx.cid});
    if (!rows) return std::nullopt;
    QStringList out;
    for (const auto& row : *rows) out << row.text(0);
    return out;
}

QString AccountNumberOf(const QString& entry) {
    const int blank = entry.indexOf(QLatin1Char(' '));
    // "101 Cash" gives "101"; an entry without a blank is returned whole.
    return blank < 0 ? entry : entry.left(blank);
}

Result<std::optional<PatternText>> FindPattern(const LedgerContext& ctx, const QString& debit,
                                               const QString& credit) {
    // A row with fields is a stored pattern; a returned row with no fields means no pattern for
    // the pair; no row at all, or no connection, is a failed read.
    if (ctx.cn) {
        const auto row = ctx.cn->queryOne(
            QStringLiteral(
                "SELECT SINAME, TENAME FROM WK_SI_PATTERN WHERE CID = ? AND KRCODE = ? AND KSCODE = ?"),
            {ctx.cid, debit, credit});
        if (row && row->size() > 0)
            return ctx.result(std::optional<PatternText>(PatternText{row->text(0), row->text(1)}));
        if (row) return ctx.result(std::optional<PatternText>());
    }
    ctx.fail(patternFailure("msShowSub"));
    return ctx.failed<std::optional<PatternText>>();
}

Result<Done> PatternPairCheck(const LedgerContext& ctx, EditMode mode, const QString& debit,
                              const QString& credit) {
    std::optional<QVariant> found;
    if (ctx.cn)
        found = ctx.cn->scalar(
            QStringLiteral("SELECT KRCODE FROM WK_SI_PATTERN WHERE CID = ? AND KRCODE = ? AND KSCODE = ?"),
            {ctx.cid, debit, credit});
    if (!found) {
        ctx.fail(patternFailure("mfCreSubChk"));
        return ctx.failed();
    }
    // A null scalar means no row for the pair in this company's copy.
    const bool stored = !found->isNull();
    if (mode == EditMode::Register && stored) {
        ctx.tell(plainRefusal(QStringLiteral("仕訳パターンマスタ登録済み。")));
        return ctx.failed();
    }
    if (mode != EditMode::Register && !stored) {
        ctx.tell(plainRefusal(QStringLiteral("仕訳パターンマスタ未登録")));
        return ctx.failed();
    }
    return ctx.done();
}

Result<Done> ApplyPattern(const LedgerContext& ctx, EditMode mode, const QString& debit,
                          const QString& credit, const QString& name, const QString& description) {
    if (mode == EditMode::Register) {
        // The eight fields in writer order: empty, company, debit, credit, name, description,
        // SETID, SETPT.
        const QStringList pattern{QString(),           ctx.cid,  debit, credit, name, description,
                                  QStringLiteral("1"), QString()};
        // Without a connection no transaction can be opened, so the writer's own result alone
        // decides.
        if (!ctx.cn)
            return WriteSiPatternTable(ctx, pattern, QStringLiteral("WK_SI_PATTERN")) ? ctx.done()
                                                                                      : ctx.failed();
        platform::Transaction tx(*ctx.cn);
        return WriteSiPatternTable(ctx, pattern, QStringLiteral("WK_SI_PATTERN")) && tx.commit()
                   ? ctx.done()
                   : ctx.failed();
    }
    // No connection counts as a failure here and tells the access message.
    const bool ok =
        ctx.cn &&
        (mode == EditMode::Delete
             ? ctx.cn->exec(
                   QStringLiteral("DELETE FROM WK_SI_PATTERN WHERE CID = ? AND KRCODE = ? AND KSCODE = ?"),
                   {ctx.cid, debit, credit})
             : ctx.cn->exec(
                   QStringLiteral("UPDATE WK_SI_PATTERN SET SINAME = ?, TENAME = ?"
                                  " WHERE CID = ? AND KRCODE = ? AND KSCODE = ?"),
                   {StoredText(name.trimmed()), StoredText(description.trimmed()), ctx.cid, debit, credit}));
    if (ok) return ctx.done();
    ctx.fail(patternFailure("cmdTouroku_Click"));
    return ctx.failed();
}

Result<bool> PatternCopyHasRows(const LedgerContext& ctx) {
    return hasRows(ctx, QStringLiteral("SELECT CID FROM WK_SI_PATTERN LIMIT 1"),
                   patternFailure("cmdHyouji_Click"));
}

Result<Done> WriteBackPatterns(const LedgerContext& ctx) {
    if (runTogether(
            ctx, {{QStringLiteral("DELETE FROM T_SI_PATTERN WHERE CID = ?"), {ctx.cid}},
                  {QStringLiteral("INSERT INTO T_SI_PATTERN (%1) SELECT %1 FROM WK_SI_PATTERN WHERE CID = ?")
                       .arg(kPatternColumns),
                   {ctx.cid}}}))
        return ctx.done();
    ctx.fail(QStringLiteral("T_SI_PATTERNマスタのアクセス中にエラーが発生しました(msUnForm)。"));
    return ctx.failed();
}

// ---- Type-ahead

TypeAheadStep TypeAhead::change(const QString& text, const QStringList& entries) {
    TypeAheadStep step;
    // An emptied box forgets its prefix and completion, so the next character starts a fresh
    // search.
    if (text.isEmpty()) {
        clear();
        return step;
    }
    // Retyping the remembered prefix does nothing: after a completion "101 Cash" of "10", deleting
    // the selected tail leaves "10", and the box is not completed again.
    if (text == prefix_) return step;
    step.scanned = true;
    std::optional<QString> hit;
    for (const QString& entry : entries) {
        if (!entry.startsWith(text, Qt::CaseSensitive)) continue;
        // Only the first matching entry is remembered, but the loop goes on so that a later entry
        // equal to the text can still be taken as typed.
        if (!hit) {
            hit = entry;
            prefix_ = text;
            completion_ = entry;
        }
        // An entry that starts with the text and has its length equals it, so the box is left
        // alone and only chosen is reported.
        if (entry.size() == text.size()) {  // typed whole: left as typed
            step.chosen = entry;
            return step;
        }
    }
    // With entries "101 Cash" and "102 Bank" and text "10", the box becomes "101 Cash" with
    // characters 2..7 selected (start 2, length 6).
    if (hit) {
        step.chosen = *hit;
        step.setText = true;
        step.text = *hit;
        step.selStart = int(text.size());
        step.selLength = int(hit->size() - text.size());
        return step;
    }
    step.refused = true;
    step.setText = true;
    // A refused single character, or a refusal with nothing completed before, clears the state and
    // sets an empty text, which empties the box.
    if (text.size() == 1 || completion_.isEmpty()) {
        clear();
        return step;  // the box emptied
    }
    // Otherwise the last completion is restored with its tail after the remembered prefix
    // selected, so the refused keystroke is undone.
    step.text = completion_;
    step.selStart = int(prefix_.size());
    step.selLength = int(completion_.size() - prefix_.size());
    return step;
}
