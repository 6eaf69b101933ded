#pragma once
// The household book of the daily entry tests, without widgets: a fresh copy
// of the shipped database with the household book "01" made current through
// the company switch (the screens' tests add the main menu's company list,
// entryfixture.h).

#include <QStringList>
#include <QVariant>
#include <memory>

#include "kernel/globals.h"
#include "ledger/core/company.h"
#include "ledger/core/period.h"
#include "ledger/core/vouchers.h"
#include "platform/connection.h"
#include "platform/currency.h"
#include "support/currentcompany.h"
#include "support/testenv.h"

namespace entrytest {

inline const QString kCompanyName = QStringLiteral("家計簿");

inline QVariant yen(qint64 amount) {
    return QVariant::fromValue(Currency::fromYen(amount));
}

// The household book "01" current in a fresh database; its fiscal period is
// 2000/01/01 to 2000/12/31 and its input range ends on 2001/03/31.
class EngineBook {
public:
    bool open(qint64 openingCash = 50000) {
        db_ = testenv::ShippedDb::open();
        if (!db_) return false;
        gstrSoftName = QStringLiteral("Ralvek");
        gstrCallForm.clear();
        if (!testenv::MakeCompanyCurrent(QStringLiteral("01"))) return false;
        SwitchSession({.year = CurrentSessionYear(CurrentLedgerContext())});
        return cn().exec(
            QStringLiteral("UPDATE T_KISYUZAN SET KISYUZAN = ? WHERE CID = '01' AND KOCODE = '004'"),
            {yen(openingCash)});
    }
    platform::Connection& cn() { return db_->connection(); }

    QString text(const QString& sql, const platform::Params& params = {}) {
        const auto v = cn().scalar(sql, params);
        return v ? v->toString() : QStringLiteral("<failed>");
    }

    // Every row of a table, each value through quote(), in storage order: two
    // dumps are equal only when the table is byte for byte the same.
    QStringList dump(const QString& table) {
        const auto cols = cn().query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
        QStringList quoted;
        for (const auto& c : cols.value_or(platform::Rows()))
            quoted << QStringLiteral("quote(%1)").arg(c.text(0));
        const auto rows = cn().query(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                         .arg(quoted.join(QStringLiteral(" || '|' || ")), table));
        QStringList out;
        for (const auto& r : rows.value_or(platform::Rows())) out << r.text(0);
        return out;
    }
    // The five tables a registration or a deletion changes.
    QStringList dayTables() {
        QStringList all;
        for (const char* t : {"T_DAY_TORAN", "T_SI_MEISAI", "T_SIWAKE", "T_TUKISIME", "T_TUKISIMECHECK"}) {
            all << QStringLiteral("== %1").arg(QLatin1String(t)) << dump(QLatin1String(t));
        }
        return all;
    }

private:
    std::unique_ptr<testenv::ShippedDb> db_;
};

}  // namespace entrytest
