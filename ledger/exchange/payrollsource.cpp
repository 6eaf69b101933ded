#include "ledger/exchange/payrollsource.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "ledger/core/valuecheck.h"

namespace {

const QString kDataSource = QStringLiteral("Kestrov Ruviz");
const QString kUser = QStringLiteral("Kestrov");
const QString kPassword = QStringLiteral("Mirv20031117");

// The amount columns of a pay line, each with the figure it adds to (its
// index in figureNames) and its sign there.
struct AmountColumn {
    const char* name;
    int figure;
    int sign;
};
const AmountColumn kAmountColumns[] = {
    {"KIHONKYU", 0, 1},   {"FOODTEATE", 0, 1},   {"SIKAKUTEATE", 0, 1}, {"HOMETEATE", 0, 1},
    {"FAMITEATE", 0, 1},  {"FUKAKYU", 0, 1},     {"KINKYUTEATE", 0, 1}, {"KYUJITUTEATE", 0, 1},
    {"TIMETEATE1", 0, 1}, {"TIMETEATE2", 0, 1},  {"SINYATEATE", 0, 1},  {"SINYATEATE2", 0, 1},
    {"STEATE1", 0, 1},    {"STEATE2", 0, 1},     {"STEATE3", 0, 1},     {"STEATE4", 0, 1},
    {"STEATE5", 0, 1},    {"STEATE6", 0, 1},     {"STEATE7", 0, 1},     {"STEATE8", 0, 1},
    {"STEATE9", 0, 1},    {"KEKINMONEY", 0, -1}, {"YHOSYU", 1, 1},      {"HEALTH", 2, 1},
    {"NENKIN", 3, 1},     {"KOYOHOKEN", 4, 1},   {"TAX", 5, 1},         {"SIMIZEI", 6, 1},
    {"TUKINTEATE", 7, 1}, {"NENTYOMONEY", 8, 1}, {"SKOJYO1", 9, 1},     {"SKOJYO2", 9, 1},
    {"SKOJYO3", 9, 1},    {"SKOJYO4", 9, 1},     {"SKOJYO5", 9, 1},
};
const char* const kFigureNames[] = {"ALLKYUYO",       "ALLYHOSYU", "ALLHEALTH",  "ALLNENKIN",
                                    "ALLKOYOHOKEN",   "ALLTAX",    "ALLSIMIZEI", "ALLTUKINTEATE",
                                    "ALLNENTYOMONEY", "ALLSKOJYO"};

// One stored amount of a pay line, as SQL's quote() gives it: NULL, a number
// as written, 'text' or X'blob'. The value is read exactly as stored and held
// to the rules of a typed amount in whole yen; nothing is converted
// leniently (SQL's own text-to-number conversion reads '1,000' as 1 and 'abc'
// as 0). NULL counts as 0.
std::optional<Currency> yenOf(const QVariant& v, QString& reason) {
    const QString quoted = v.toString();
    if (!v.isValid() || v.isNull() || quoted == QLatin1String("NULL")) return Currency();
    if (quoted.startsWith(QLatin1String("X'")) || quoted.startsWith(QLatin1String("x'"))) {
        reason = QStringLiteral("金額の列にバイナリ値(%1)があります。").arg(valuecheck::Quote(quoted));
        return std::nullopt;
    }
    QString text = quoted;
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.mid(1, text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    // A number stored as a real number keeps its ".0" when it is whole.
    else if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    reason = valuecheck::CheckAmount(text, false);
    if (!reason.isEmpty()) return std::nullopt;
    const Currency value = *Currency::parse(text);
    if (value.raw() % Currency::kScale != 0) {
        reason = QStringLiteral("金額「%1」に円未満の端数があります。").arg(valuecheck::Quote(text));
        return std::nullopt;
    }
    return value;
}

// A figure (or the net pay) beyond what a journal line takes.
QString figureOutOfRange(Currency value) {
    return valuecheck::CheckAmountValue(value, value.toText());
}

QString errorText(const QSqlError& e) {
    return (e.nativeErrorCode() + QLatin1Char(' ') + e.text()).trimmed();
}

}  // namespace

PayrollSource::PayrollSource() {
    static QAtomicInt counter;
    connectionName_ = QStringLiteral("ralvek_payroll_%1").arg(counter.fetchAndAddRelaxed(1));
}

PayrollSource::~PayrollSource() {
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isValid()) db.close();
    }
    if (QSqlDatabase::contains(connectionName_)) QSqlDatabase::removeDatabase(connectionName_);
}

QString PayrollSource::dataSourceName() {
    return kDataSource;
}

bool PayrollSource::open() {
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName_);
    if (!db.isValid()) {
        error_ = QStringLiteral("QODBC driver not available");
        return false;
    }
    // The bare data-source name: the driver adds "DSN=" itself.
    db.setDatabaseName(kDataSource);
    if (!db.open(kUser, kPassword)) {
        error_ = errorText(db.lastError());
        return false;
    }
    return true;
}

std::optional<QString> PayrollSource::currentCompany() {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT CID FROM BASIC"))) {
        error_ = errorText(q.lastError());
        return std::nullopt;
    }
    if (!q.next()) {
        error_ = QStringLiteral("BASIC: no row");
        return std::nullopt;
    }
    return q.value(0).toString().trimmed();
}

std::optional<std::vector<PayrollSource::Company>> PayrollSource::companies(const QString& firstYm,
                                                                            const QString& lastYm) {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT COMPANY.CID, COMPANY.COMPANY, MAX(MEISAI.SIKYUBI) FROM COMPANY"
                       " INNER JOIN MEISAI ON COMPANY.CID = MEISAI.CID"
                       " WHERE MEISAI.SIKYUBI BETWEEN ? AND ?"
                       " GROUP BY COMPANY.CID, COMPANY.COMPANY ORDER BY COMPANY.CID"));
    q.addBindValue(firstYm);
    q.addBindValue(lastYm);
    if (!q.exec()) {
        error_ = errorText(q.lastError());
        return std::nullopt;
    }
    std::vector<Company> list;
    while (q.next())
        list.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                        q.value(2).toString().trimmed()});
    return list;
}

std::optional<PayrollSums> PayrollSource::sums(const QString& cid, const QString& ym, const QString& kind) {
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    q.setForwardOnly(true);
    // Each amount as stored, summed here: a sum in SQL would convert text
    // leniently and could overflow inside the driver.
    QStringList columns;
    for (const AmountColumn& c : kAmountColumns)
        columns << QStringLiteral("quote(%1)").arg(QLatin1String(c.name));
    // quote() ends a text at its first NUL character ("1\0" would read as 1):
    // where each amount's stored bytes hold one is asked for alongside.
    for (const AmountColumn& c : kAmountColumns)
        columns << QStringLiteral("instr(CAST(%1 AS BLOB), X'00')").arg(QLatin1String(c.name));
    q.prepare(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
              QStringLiteral(" FROM MEISAI WHERE CID = ? AND SIKYUBI = ? AND SIKYUKBN = ?"));
    q.addBindValue(cid);
    q.addBindValue(ym);
    q.addBindValue(kind);
    if (!q.exec()) {
        error_ = errorText(q.lastError());
        return std::nullopt;
    }
    const QString where = QStringLiteral("MEISAI (CID %1, %2, SIKYUKBN %3)").arg(cid, ym, kind);
    const auto refuse = [&](qint64 line, const QString& column,
                            const QString& reason) -> std::optional<PayrollSums> {
        error_ = valuecheck::RefusalText(dataSourceName(), where, line, column, reason);
        return std::nullopt;
    };
    PayrollSums s;
    Currency* figures[] = {&s.kyuyo, &s.yhosyu,  &s.health,     &s.nenkin,      &s.koyohoken,
                           &s.tax,   &s.simizei, &s.tukinteate, &s.nentyomoney, &s.skojyo};
    const int count = int(std::size(kAmountColumns));
    qint64 line = 0;
    while (q.next()) {
        ++line;
        for (int i = 0; i < count; ++i) {
            const AmountColumn& c = kAmountColumns[i];
            QString reason;
            if (q.value(count + i).toLongLong() > 0)
                return refuse(line, QLatin1String(c.name),
                              QStringLiteral("金額の列にNUL文字(U+0000)を含む値があります。"));
            const std::optional<Currency> value = yenOf(q.value(i), reason);
            if (!value) return refuse(line, QLatin1String(c.name), reason);
            // Each value is within the boxes' range, so one step stays within
            // 64 bits; the figure is held to that range after every line.
            Currency& figure = *figures[c.figure];
            figure = c.sign > 0 ? figure + *value : figure - *value;
        }
        for (int f = 0; f < 10; ++f) {
            const QString reason = figureOutOfRange(*figures[f]);
            if (!reason.isEmpty())
                return refuse(line, QLatin1String(kFigureNames[f]), QStringLiteral("合計") + reason);
        }
    }
    if (q.lastError().isValid()) {
        error_ = errorText(q.lastError());
        return std::nullopt;
    }
    // The net pay is one journal line too.
    const QString reason = figureOutOfRange(PayrollNetPay(s));
    if (!reason.isEmpty()) return refuse(0, QStringLiteral("差引支給額"), reason);
    return s;
}
