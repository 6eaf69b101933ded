#pragma once
// The conversion set exchanged with the Chinese-language edition: the text
// backup's files, table list and line format (ledger/maintenance/textbackup.h), with the
// text columns that carry language written as transfer codes and the account
// names left empty.
//
// A transfer code is four decimal digits per character: the character's
// SEQNO in the character table T_MOJICHG, which both editions ship with the
// same rows in the same order ("0000" for a character the table lacks).
//
// Coded columns, by catalogue SEQNO (value positions from 1):
//   2, 13   2-12 (name, reading, address, telephone, representative), 20, 21
//   4, 15   30 TEKIYO          5, 16   3 OUTYM
//   6, 17   4 SINAME, 5 TENAME, 7 SETPT
//   9, 20   5 HONAME           10, 21  3 TENAME
// Emptied: 1 KNBUN and KANNAME; 8, 19 KANNAME; 12 KANNAME.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "kernel/session.h"
#include "ledger/core/context.h"
#include "ledger/maintenance/restore.h"
#include "ledger/maintenance/textbackup.h"

namespace platform {
class Connection;
}

// The character table, read in SEQNO order.
class CharacterTable {
public:
    // nullopt when the table cannot be read or holds a row that is not one
    // character in each column, or more than 9,999 rows.
    static std::optional<CharacterTable> load(platform::Connection& cn);

    int size() const { return int(japanese_.size()); }

    // Four digits per character of text: its position (the first one when a
    // character stands twice), "0000" when the table lacks it.
    QString moji_to_code(const QString& text) const;
    // The same four digits per character of UTF-8 text, appended to out.
    void appendCodes(QByteArrayView utf8, QByteArray& out) const;

    // The text of a transfer code, in the Japanese forms or in the Chinese
    // forms. nullopt when codes is not a run of four-digit groups, or a group
    // lies beyond the table; "0000" stands for nothing.
    std::optional<QString> code_to_moji(const QString& codes, bool japaneseForms) const;

private:
    QStringList japanese_;
    QStringList chinese_;
    // Position of a character (0: not in the table): the basic plane by
    // code, the rest by hash.
    int positionOf(char32_t c) const {
        return c < basic_.size() ? basic_[c] : astral_.value(c, 0);
    }
    std::vector<quint16> basic_;
    QHash<char32_t, int> astral_;
};

// Writes the context's company's conversion set into the existing folder
// (files "T_001.txt" .. "T_023.txt"; a complete set replaces the files of the
// same names, other files stay). Amounts, rates and dates are written as
// stored. Written: "エクスポート処理が正しく終了しました。". Not written (no
// value): "T_BACKUPマスタのアクセス中にエラーが発生しました(cmdBackUp_Click)。"
// when the character table cannot be read; the writing of the set
// (WriteChangedSet) reports its own failures, with that text (the catalogue, a
// table or a file) or write_data_to_text's message for a value that cannot be
// written.
Result<Done> ExportConversionSet(const LedgerContext& ctx, const QString& folder,
                                 const BackupStatus& status = {});

// An import that went through: the fiscal period of the imported company line
// ("yyyy/MM/dd").
struct ConversionImportReport {
    QString kisyu;
    QString kimatu;
    // The year then loaded and the session's year flag (true: no company's
    // previous year is left open), which the caller takes into the session.
    std::optional<SessionYear> year;
    bool nowYear = true;
};

// Replaces the context's company's data with the conversion set in folder.
//
// The whole set is read and checked before anything changes: every file
// there, valid CP932, the line format, the catalogue's count of values a
// line, exactly one company line of the context's company, every line of that
// company, every transfer code one of the table, numbers where numbers are
// converted, voucher codes within 0 to 1024, and every value, decoded and
// converted, as its table's row writer checks it (ledger/core/valuecheck.h).
// With japaneseForms false, a decoded text that would hold a Chinese form
// CP932 cannot hold is refused, naming the character, file and line (stored,
// it would stop every text backup).
//
// Then, in one transaction: the chart (T_KANJO, BT_KANJO) and the opening
// balances (T_KISYUZAN, BT_KISYUZAN) are updated in place for the accounts
// the database holds (their names stay); every other table's company rows are
// replaced through the row writers. The rate of a set's line is R, and 100 / R
// is the rate this program stores (0 when R is empty or 0). When the
// company's KANCNG is "1", amounts are converted: the amount × 100 / R,
// computed in double and rounded half away from zero to 1/10,000 yen (the
// capital is divided by 100 once more). Day amounts of days outside the
// voucher-rate table (before the fiscal start) keep their amounts. A company
// line (current or previous year) whose cash account AICODE is not 004 is
// refused: every carry of the day's cash uses 004, the daily entry the
// account the line names.
//
// When the set holds the company's previous year (one OpenPreviousYear would
// open), the current year's openings (the chart, T_KISYUZAN, the
// sub-accounts) then become its closing balances as the return from the
// previous year makes them (CarryPreviousYearClosing, previousyear.h): the
// set's own current-year openings are replaced, and a visit to the previous
// year without edits changes none of them. Each year's day cash is carried
// again (CarryDayCash) from that year's opening cash, the cash account's
// opening-balance row where the set wrote one, else the chart's opening,
// which the books take. The imported year's months are then flagged for
// summation and the company's month totals deleted. WK_COMPANY follows the imported company row (the
// report's year is what the caller takes into the session). A previous year of the company left open ends with the
// import (its stored flag is removed in the transaction; the report's nowYear
// and year are what the caller takes into the session),
// since the imported rows are the company's current year. A set of another
// company is refused with a message that names the current company by
// companyName, its name in the main menu's list.
//
// Imported: the report and "インポート処理が正しく終了しました。". Refused
// (nothing changed) or failed (everything rolled back): no value, and the
// boxes that say why, in the order the user is to see them (mostly one
// warning; a row writer's failure brings its own box before the import's).
Result<ConversionImportReport> ImportConversionSet(const LedgerContext& ctx, const QString& folder,
                                                   bool japaneseForms, const QString& companyName);
