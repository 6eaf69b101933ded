/*
 * Reads and changes the chart of accounts held in T_KANJO. ChartClasses and ClassAccounts feed
 * ReadChartCascade, which walks from the top classes down to the lowest class chosen and lists
 * that class's accounts. Every write goes through save_data, which puts the same values into
 * T_KANJO and into the company's T_KISYUZAN row. RetireAccount and SaveAccountEdit wrap save_data
 * in one platform::Transaction together with their checks, sub-account rows and month marks. The
 * editor's calls run in order: LoadAccountEdit fills an AccountEdit, CheckAccountEdit must return
 * None, and then SaveAccountEdit writes it.
 */
#include "ledger/setup/chartofaccounts.h"

#include "kernel/values.h"
#include "ledger/core/chartcodes.h"
#include "ledger/core/monthstatus.h"
#include "ledger/core/period.h"
#include "ledger/core/records.h"
#include "ledger/core/rowwriters.h"
#include "platform/connection.h"

namespace {

// Puts the failing step's name inside the shared chart-access message, e.g. "save_data". The name
// is read with QLatin1String, so it must be plain Latin-1 text.
QString kanjoFailure(const char* where) {
    return QStringLiteral("勘定科目マスタのアクセス中にエラーが発生しました(%1)。").arg(QLatin1String(where));
}

}  // namespace

// A missing connection and a failed query both give nullopt, so callers cannot tell them apart. An
// empty vector means the read worked but no class in use sits under bunCode.
std::optional<std::vector<ChartClass>> ChartClasses(const LedgerContext& ctx, const QString& bunCode) {
    if (!ctx.cn) return std::nullopt;
    const auto rows = ctx.cn->query(
        QStringLiteral("SELECT KANNAME, KOCODE FROM T_KANJO WHERE SYORIKBN = '2' AND SIYOU = 'Y'"
                       " AND BUNCODE = ? ORDER BY KOCODE"),
        {bunCode});
    if (!rows) return std::nullopt;
    std::vector<ChartClass> classes;
    for (const platform::Row& r : *rows) classes.push_back({r.text("KOCODE"), r.text("KANNAME")});
    return classes;
}

QString ChartAccount::sideText() const {
    // TAIKBN is trimmed and passed to toInt, which gives 0 for blank or non-numeric text. So " 1"
    // reads as 貸方, while "" and "x" read as 借方.
    return taikbn.trimmed().toInt() == 0 ? QStringLiteral("借方") : QStringLiteral("貸方");
}

std::optional<std::vector<ChartAccount>> ClassAccounts(const LedgerContext& ctx, const QString& classCode) {
    std::optional<platform::Rows> rows;
    // Without a connection, rows stays nullopt and the same set_sheet_data message is told as for
    // a failed query.
    if (ctx.cn) {
        // KMCODE is TEXT: the order is text order, "101" before "11".
        rows = ctx.cn->query(
            QStringLiteral("SELECT KANNAME, KOCODE, KMCODE, TAIKBN, JUN, HOJOSET FROM T_KANJO"
                           " WHERE SYORIKBN = '0' AND BUNCODE = ? AND KMCODE <> '' AND SIYOU = 'Y'"
                           " ORDER BY KMCODE"),
            {classCode});
    }
    if (!rows) {
        ctx.fail(kanjoFailure("set_sheet_data"));
        return std::nullopt;
    }
    std::vector<ChartAccount> accounts;
    for (const platform::Row& r : *rows) {
        // The fields follow ChartAccount's member order; JUN is narrowed from the row's integer to
        // int.
        accounts.push_back({r.text("KOCODE"), r.text("KMCODE"), r.text("KANNAME"), r.text("TAIKBN"),
                            int(r.integer("JUN")), r.text("HOJOSET")});
    }
    return accounts;
}

Result<ChartCascade> ReadChartCascade(const LedgerContext& ctx, const QString& dai, const QString& chu,
                                      const QString& syo) {
    ChartCascade c;
    // Every level that is never reached still reads "0". accountsClass stays empty until a large
    // class is found.
    c.daiCode = c.chuCode = c.syoCode = QStringLiteral("0");
    // Picks the wanted entry, or the first; empty when the list is.
    const auto pick = [](const std::vector<ChartClass>& list, const QString& wanted) {
        // A wanted code that is not in the list, an empty one included, falls back to the first
        // entry: for the list {"101","102"}, wanted "105" gives "101".
        for (const ChartClass& e : list)
            if (e.kocode == wanted) return e.kocode;
        return list.empty() ? QString() : list.front().kocode;
    };
    auto dais = ChartClasses(ctx, QString::fromLatin1(chart::kTopClass));
    if (!dais) {
        ctx.fail(kanjoFailure("Form_Load"));
        return ctx.failed<ChartCascade>();
    }
    c.dai = std::move(*dais);
    const QString d = pick(c.dai, dai);
    // No large class at all: the cascade comes back with empty lists and "0" codes, and
    // ClassAccounts is never run.
    if (d.isEmpty()) return ctx.result(std::move(c));
    c.daiCode = d;
    // accountsClass is overwritten at each level that yields an entry, so it ends at the deepest
    // one. For example, large class 100 with middle class 110 and no small classes lists the
    // accounts of 110.
    c.accountsClass = d;
    auto chus = ChartClasses(ctx, d);
    if (!chus) {
        ctx.fail(kanjoFailure("cmbDaiBunrui_Click"));
        return ctx.failed<ChartCascade>();
    }
    c.chu = std::move(*chus);
    const QString m = pick(c.chu, chu);
    // A middle level without entries skips the small-class read, and the grid shows the accounts
    // directly under the large class.
    if (!m.isEmpty()) {
        c.chuCode = m;
        c.accountsClass = m;
        auto syos = ChartClasses(ctx, m);
        if (!syos) {
            ctx.fail(kanjoFailure("cmbChuBunrui_Click"));
            return ctx.failed<ChartCascade>();
        }
        c.syo = std::move(*syos);
        const QString s = pick(c.syo, syo);
        if (!s.isEmpty()) {
            c.syoCode = s;
            c.accountsClass = s;
        }
    }
    auto accounts = ClassAccounts(ctx, c.accountsClass);
    // ClassAccounts has already told its set_sheet_data message, so the failure is only passed on.
    if (!accounts) return ctx.failed<ChartCascade>();
    c.accounts = std::move(*accounts);
    return ctx.result(std::move(c));
}

bool save_data(const LedgerContext& ctx, const ChartRowValues& row, const QString& siyou) {
    const platform::Params values{StoredText(row.kmcode), StoredText(row.kanName), row.jun, row.hojoset, siyou,
                                  row.kocode};
    // Both UPDATEs share the same six values; the second appends ctx.cid for its CID placeholder.
    // The || chain stops at the first failure, so a failed T_KANJO write never reaches T_KISYUZAN.
    // Undoing a write that did succeed is left to the caller's transaction.
    if (!ctx.cn ||
        !ctx.cn->exec(QStringLiteral("UPDATE T_KANJO SET KMCODE = ?, KANNAME = ?, JUN = ?, HOJOSET = ?,"
                                     " SIYOU = ? WHERE KOCODE = ?"),
                      values) ||
        !ctx.cn->exec(QStringLiteral("UPDATE T_KISYUZAN SET KMCODE = ?, KANNAME = ?, JUN = ?, HOJOSET = ?,"
                                     " SIYOU = ? WHERE KOCODE = ? AND CID = ?"),
                      values + platform::Params{ctx.cid})) {
        ctx.fail(kanjoFailure("save_data"));
        return false;
    }
    return true;
}

// The tests run in array order, and the reason of the first one that finds a row is returned. Only
// one reason is given even when several apply.
std::optional<QString> RetireRefusal(const LedgerContext& ctx, const QString& kocode) {
    if (!ctx.cn) return std::nullopt;
    // Every book, statement and the summation read accounts in use only, so
    // an account that still carries an amount would drop it from all of them.
    const struct {
        const char* sql;
        const char* reason;
    } tests[] = {
        {"SELECT EXISTS (SELECT 1 FROM T_SI_MEISAI WHERE CID = ?1 AND KRKOCODE = ?2)"
         " OR EXISTS (SELECT 1 FROM T_SI_MEISAI WHERE CID = ?1 AND KSKOCODE = ?2)",
         "今期の仕訳"},
        {"SELECT EXISTS (SELECT 1 FROM BT_SI_MEISAI WHERE CID = ?1 AND (KRKOCODE = ?2 OR KSKOCODE = ?2))",
         "前期の仕訳"},
        {"SELECT EXISTS (SELECT 1 FROM T_KANJO WHERE KOCODE = ?2 AND KISYUZAN <> 0)",
         "期首残高"},
        {"SELECT EXISTS (SELECT 1 FROM T_HOJOKAMOKU WHERE CID = ?1 AND KANKOCODE = ?2 AND KISYUZAN <> 0)",
         "期首残高のある補助科目"},
    };
    for (const auto& t : tests) {
        // The numbered placeholders let every test reuse the same two bound values, ctx.cid as ?1
        // and kocode as ?2, however often each is named. The T_KANJO test reads only ?2.
        const auto used = ctx.cn->scalar(QString::fromLatin1(t.sql), {ctx.cid, kocode});
        // A failed read ends the whole check with nullopt instead of treating the account as
        // unused.
        if (!used) return std::nullopt;
        if (used->toInt() != 0)
            return QStringLiteral("この勘定科目には%1があるため、削除できません。").arg(QString::fromUtf8(t.reason));
    }
    // An empty string, unlike nullopt, means every test ran and found nothing.
    return QString();
}

Result<Done> RetireAccount(const LedgerContext& ctx, const ChartRowValues& row) {
    // Tells the given text and returns the plain failure; every refusal below goes through it.
    const auto failed = [&ctx](const QString& text) {
        ctx.fail(text);
        return ctx.failed();
    };
    // A row without an account (an empty grid row) names no chart row to
    // write: refused as a failed save, nothing is stored.
    if (row.kocode.trimmed().isEmpty()) return failed(kanjoFailure("save_data"));
    if (!ctx.cn) return failed(kanjoFailure("save_data"));
    // The refusal checks run inside the same transaction as the write that follows them.
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) return failed(kanjoFailure("save_data"));
    const auto refusal = RetireRefusal(ctx, row.kocode);
    // A check that could not read is reported with the save_data message, and nothing is
    // committed.
    if (!refusal) return failed(kanjoFailure("save_data"));
    if (!refusal->isEmpty()) return failed(*refusal);
    // The copy keeps kocode, jun and hojoset from the row and blanks only the number and name.
    // With KMCODE empty, ClassAccounts no longer lists the row.
    ChartRowValues retired = row;
    retired.kmcode.clear();
    retired.kanName.clear();
    // save_data has already told its message, so the failure is returned without telling a second
    // one.
    if (!save_data(ctx, retired, QStringLiteral("N"))) return ctx.failed();
    if (!tx.commit()) return failed(kanjoFailure("save_data"));
    return ctx.done();
}

bool SubAccountsAllowed(const QString& kmcode) {
    // The comparison is of text, not numbers. With bounds "500" and "800", "55" falls inside the
    // band ("500" < "55" < "800"), "9" lies above it, and "" lies below it, so "" is allowed.
    return kmcode < QLatin1String(chart::number::kNoSubAccountBand.first) ||
           kmcode > QLatin1String(chart::number::kNoSubAccountBand.last);
}

Result<AccountEdit> LoadAccountEdit(const LedgerContext& ctx, const QString& kocode) {
    // Every read failure in the load ends with this one Form_Load message and no value.
    const auto fail = [&ctx] {
        ctx.fail(QStringLiteral("補助科目マスタのアクセス中にエラーが発生しました(Form_Load)。"));
        return ctx.failed<AccountEdit>();
    };
    if (!ctx.cn) return fail();
    AccountEdit e;
    e.kocode = kocode;
    const auto row = ctx.cn->queryOne(
        QStringLiteral("SELECT KMCODE, KANNAME, JUN, KISYUZAN, SYORIKBN, TOCODE, BUNCODE, SIYOU, HOJOSET"
                       " FROM T_KANJO WHERE KOCODE = ?"),
        {kocode});
    // A row of size 0 is taken as no such account, not as a failure: found stays false and the
    // fields stay empty.
    if (!row) return fail();
    QString hojoset;
    if (row->size() > 0) {
        e.found = true;
        e.kmcode = row->text("KMCODE");
        e.kanName = row->text("KANNAME");
        e.jun = int(row->integer("JUN"));
        e.kisyuzan = row->currency("KISYUZAN");
        e.syorikbn = row->text("SYORIKBN");
        e.siyou = row->text("SIYOU");
        e.bunCode = row->text("BUNCODE");
        e.toCode = row->text("TOCODE");
        // toName keeps the account's own name unless the TOCODE lookup below finds a row.
        e.toName = e.kanName;
        hojoset = row->text("HOJOSET");
    }
    // Looks up the name of the class above and then the total account, writing through the
    // pointer. An unmatched code leaves bunName empty and toName as set above. For an account that
    // was not found, both empty codes are still queried.
    for (auto [code, name] : {std::pair{e.bunCode, &e.bunName}, std::pair{e.toCode, &e.toName}}) {
        const auto r =
            ctx.cn->queryOne(QStringLiteral("SELECT KANNAME FROM T_KANJO WHERE KOCODE = ?"), {code});
        if (!r) return fail();
        if (r->size() > 0) *name = r->text("KANNAME");
    }
    // Accounts in the no-sub-account band return with every slot empty and hojoOn false, even when
    // HOJOSET is "Y".
    if (!SubAccountsAllowed(e.kmcode)) return ctx.result(std::move(e));
    const auto subs =
        ctx.cn->query(QStringLiteral("SELECT HOKOCODE, HOCODE, HONAME, KISYUZAN FROM T_HOJOKAMOKU"
                                     " WHERE CID = ? AND KANKOCODE = ? ORDER BY HOKOCODE"),
                      {ctx.cid, kocode});
    if (!subs) return fail();
    for (const platform::Row& r : *subs) {
        // HOKOCODE is trimmed and read as a number, so "01" goes to slot 1. Values outside 1..9,
        // or non-numeric ones (which give 0), are skipped. A later row naming the same slot
        // overwrites an earlier one.
        const int slot = r.text("HOKOCODE").trimmed().toInt();
        if (slot < 1 || slot > kSubAccountSlots) continue;
        e.hojo[slot - 1] = {r.text("HOKOCODE"), r.text("HOCODE"), r.text("HONAME"), r.currency("KISYUZAN")};
    }
    for (int i = 0; i < kSubAccountSlots; ++i) {
        SubAccountSlot& s = e.hojo[i];
        if (!s.hokocode.trimmed().isEmpty()) continue;
        // For slot 3 of account "111" this gives HOKOCODE "03" and the number "1113".
        s = {QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')), e.kmcode + QString::number(i + 1), {}, {}};
    }
    // Only an exact "Y" turns the switch on; " Y" or "y" reads as off.
    e.hojoOn = hojoset == QLatin1String("Y");
    return ctx.result(std::move(e));
}

QString SubAccountSumText(const QString& kanName, Currency sum) {
    return kanName + QStringLiteral(" の期首残高が補助科目の期首残高と一致しません\r\n\r\n補助科目の期首残高の合計は ¥") +
           sum.toDisplay(0) + QStringLiteral(" です");
}

Result<EditRefusal> CheckAccountEdit(const LedgerContext& ctx, const AccountEdit& e) {
    // A blank number skips the duplicate test, so any number of accounts may be saved without a
    // number.
    if (!e.kmcode.trimmed().isEmpty()) {
        std::optional<platform::Row> other;
        if (ctx.cn) {
            // The account's own row is excluded, so saving an unchanged number is not a duplicate.
            other = ctx.cn->queryOne(
                QStringLiteral("SELECT KOCODE FROM T_KANJO WHERE KMCODE = ? AND KOCODE <> ? LIMIT 1"),
                {e.kmcode, e.kocode});
        }
        if (!other) {
            // A check that could not read the chart never lets the save through.
            ctx.fail(kanjoFailure("check_input"));
            return ctx.failed<EditRefusal>();
        }
        if (other->size() > 0) {
            ctx.fail(QStringLiteral("科目コードが重複しています"));
            // A refusal comes back through ctx.result with a value, while a read failure comes
            // back through ctx.failed with none.
            return ctx.result(EditRefusal::Duplicate);
        }
    }
    if (e.hojoOn) {
        Currency sum;
        // All nine slots are summed, named or not. With an opening balance of 10,000 and slots
        // holding 6,000 and 3,000, the sum of 9,000 gives Balances.
        for (const SubAccountSlot& s : e.hojo) sum += s.kisyuzan;
        if (sum != e.kisyuzan) {
            // Unlike the other messages, this one is shown under its own title.
            ctx.fail(SubAccountSumText(e.kanName, sum), QStringLiteral("会計ソフト"));
            return ctx.result(EditRefusal::Balances);
        }
    }
    return ctx.result(EditRefusal::None);
}

Result<Done> SaveAccountEdit(const LedgerContext& ctx, const AccountEdit& e) {
    // Every failing step ends with this update_kanjo_data message, even when the step it called
    // has already told its own.
    const auto fail = [&ctx] {
        ctx.fail(QStringLiteral("補助科目マスタのアクセス中にエラーが発生しました(update_kanjo_data)。"));
        return ctx.failed();
    };
    if (!ctx.cn) return fail();
    platform::Transaction tx(*ctx.cn);
    if (!tx.started()) return fail();
    // HOJOSET follows the switch, but SIYOU is always written as "Y", so saving an edit puts a
    // retired account back in use.
    const ChartRowValues row{e.kocode, e.kmcode, e.kanName, e.jun,
                             e.hojoOn ? QStringLiteral("Y") : QStringLiteral("N")};
    if (!save_data(ctx, row, QStringLiteral("Y"))) return fail();
    // The account's sub-accounts for this company are deleted and rewritten from the slots. A
    // stored slot whose name is now blank loses its row.
    if (!ctx.cn->exec(QStringLiteral("DELETE FROM T_HOJOKAMOKU WHERE CID = ? AND KANKOCODE = ?"),
                      {ctx.cid, e.kocode}))
        return fail();
    for (const SubAccountSlot& s : e.hojo) {
        // A slot with a blank name is not written, even if it holds a balance.
        if (s.honame.trimmed().isEmpty()) continue;
        SubAccount sub;
        sub.cid = ctx.cid;
        sub.kankocode = e.kocode;
        sub.hokocode = s.hokocode;
        sub.hocode = s.hocode;
        sub.honame = s.honame;
        sub.kisyuzan = s.kisyuzan;
        if (!WriteHojoKamokuTable(ctx, sub, QStringLiteral("T_HOJOKAMOKU"))) return fail();
    }
    const PeriodRead period = CurrentPeriod(ctx);
    if (!period.period) return fail();
    // The opening month is passed as both ends of the range to UpdateTukiSimebi, once for "Kanjo"
    // and once for "Hojo".
    const QString month = period.period->openingYM();
    if (!UpdateTukiSimebi(ctx, QStringLiteral("Kanjo"), QStringLiteral("0"), month, month) ||
        !UpdateTukiSimebi(ctx, QStringLiteral("Hojo"), QStringLiteral("0"), month, month))
        return fail();
    // Only a successful commit returns done; a failed commit takes the same failure path as any
    // other step.
    return tx.commit() ? ctx.done() : fail();
}

bool HasHiddenSubAccountBalances(const AccountEdit& e) {
    // Unlike the sum in CheckAccountEdit, only named slots count here, and with the switch on the
    // answer is false.
    if (e.hojoOn) return false;
    for (const SubAccountSlot& s : e.hojo)
        if (!s.honame.trimmed().isEmpty() && s.kisyuzan != Currency()) return true;
    return false;
}

Result<Done> FillKanjoPrint(const LedgerContext& ctx) {
    const auto fail = [&ctx] {
        ctx.fail(QStringLiteral("データベースのアクセス中にエラーが発生しました(cmdInsatu_Click)。"));
        return ctx.failed();
    };
    if (!ctx.cn) return fail();
    // One statement per depth of the class tree, from the top classes
    // (BUNCODE chart::kTopClass, bound). The class joins act as inner
    // joins through their SYORIKBN conditions; only the counter account's join
    // keeps accounts without a match.
    static const char* const kFills[] = {
        "INSERT INTO WK_KANJO_PRINT (DAICODE, DAINAME, TYUCODE, TYUNAME, SYOCODE, SYONAME, KMCODE, KMNAME,"
        " TAIKBN, HOJOSET, KISYUZAN, AICODE, AINAME, DAIBUN, TYUBUN, JUN, KISYUMKBN)"
        " SELECT K.KOCODE, K.KANNAME, K_1.KOCODE, K_1.KANNAME, K_2.KOCODE, K_2.KANNAME, K_3.KMCODE,"
        " K_3.KANNAME, K_3.TAIKBN, K_3.HOJOSET, COALESCE(K_3.KISYUZAN, 0), K_3.AICODE, K_4.KANNAME,"
        " K_3.DAIBUN, K_3.TYUBUN, COALESCE(K_3.JUN, 0), K_3.KISYUMKBN"
        " FROM T_KANJO AS K JOIN T_KANJO AS K_1 ON K.KOCODE = K_1.BUNCODE"
        " JOIN T_KANJO AS K_2 ON K_1.KOCODE = K_2.BUNCODE JOIN T_KANJO AS K_3 ON K_2.KOCODE = K_3.BUNCODE"
        " LEFT JOIN T_KANJO AS K_4 ON K_3.AICODE = K_4.KOCODE"
        " WHERE K_3.KMCODE <> '' AND K.BUNCODE = ? AND K.SYORIKBN = '2' AND K_1.SYORIKBN = '2'"
        " AND K_2.SYORIKBN = '2' AND K_3.SIYOU = 'Y'",
        "INSERT INTO WK_KANJO_PRINT (DAICODE, DAINAME, TYUCODE, TYUNAME, KMCODE, KMNAME, TAIKBN, HOJOSET,"
        " KISYUZAN, AICODE, AINAME, DAIBUN, TYUBUN, JUN, KISYUMKBN)"
        " SELECT K.KOCODE, K.KANNAME, K_1.KOCODE, K_1.KANNAME, K_3.KMCODE, K_3.KANNAME, K_3.TAIKBN,"
        " K_3.HOJOSET, COALESCE(K_3.KISYUZAN, 0), K_3.AICODE, K_2.KANNAME, K_3.DAIBUN, K_3.TYUBUN,"
        " COALESCE(K_3.JUN, 0), K_3.KISYUMKBN"
        " FROM T_KANJO AS K JOIN T_KANJO AS K_1 ON K.KOCODE = K_1.BUNCODE"
        " JOIN T_KANJO AS K_3 ON K_1.KOCODE = K_3.BUNCODE LEFT JOIN T_KANJO AS K_2 ON K_3.AICODE = K_2.KOCODE"
        " WHERE K_3.KMCODE <> '' AND K.BUNCODE = ? AND K.SYORIKBN = '2' AND K_1.SYORIKBN = '2'"
        " AND K_3.SIYOU = 'Y'",
        "INSERT INTO WK_KANJO_PRINT (DAICODE, DAINAME, KMCODE, KMNAME, TAIKBN, HOJOSET, KISYUZAN, AICODE,"
        " AINAME, DAIBUN, TYUBUN, JUN, KISYUMKBN)"
        " SELECT K.KOCODE, K.KANNAME, K_3.KMCODE, K_3.KANNAME, K_3.TAIKBN, K_3.HOJOSET,"
        " COALESCE(K_3.KISYUZAN, 0), K_3.AICODE, K_1.KANNAME, K_3.DAIBUN, K_3.TYUBUN, COALESCE(K_3.JUN, 0),"
        " K_3.KISYUMKBN"
        " FROM T_KANJO AS K JOIN T_KANJO AS K_3 ON K.KOCODE = K_3.BUNCODE"
        " LEFT JOIN T_KANJO AS K_1 ON K_3.AICODE = K_1.KOCODE"
        " WHERE K_3.KMCODE <> '' AND K.BUNCODE = ? AND K.SYORIKBN = '2' AND K_3.SIYOU = 'Y'",
    };
    platform::Transaction tx(*ctx.cn);
    // The delete and the three inserts share one transaction, which is committed only after all of
    // them succeed.
    if (!tx.started() || !ctx.cn->exec(QStringLiteral("DELETE FROM WK_KANJO_PRINT"))) return fail();
    for (const char* sql : kFills)
        if (!ctx.cn->exec(QString::fromLatin1(sql), {QString::fromLatin1(chart::kTopClass)})) return fail();
    return tx.commit() ? ctx.done() : fail();
}
