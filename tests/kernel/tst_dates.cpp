// Date normalisation and the Japanese era conversions.

#include "kernel/dates.h"
#include "platform/clock.h"
#include "support/testenv.h"

#include <QtTest>

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace {

// ICU stores text as UTF-16, so its buffer and its length in code units carry over to QString
// unchanged.
QString fromIcu(const icu::UnicodeString& s) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.getBuffer()), s.length());
}

// ICU's Japanese calendar, as an independent source of each day's era.
class IcuJapaneseCalendar {
public:
    // Both calendars use GMT, so midnight of a Gregorian date falls on the same day in the
    // Japanese calendar. One status collects errors from all three constructions. ok_ also
    // requires the calendar actually created to be of type "japanese".
    IcuJapaneseCalendar() {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale("ja_JP@calendar=japanese");
        // createInstance takes ownership of the zone it is given, hence the clone. The
        // GregorianCalendar below copies its zone from a reference.
        japanese_.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, status));
        gregorian_ = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(), status);
        // The pattern "GGGG" selects the long form of each era name.
        format_ = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"GGGG"), locale, status);
        ok_ = U_SUCCESS(status) && japanese_ && QByteArray(japanese_->getType()) == "japanese";
        // eras_ points into format_'s symbols and stays valid only while format_ lives; eraCount_
        // receives its length.
        if (ok_) eras_ = format_->getDateFormatSymbols()->getEras(eraCount_);
    }
    // Tests should check this before eraOf, which reads eras_.
    bool ok() const { return ok_ && eras_ != nullptr; }

    // The era name and era year of a Gregorian date.
    std::pair<QString, int> eraOf(const QDate& date) {
        // clear() drops all fields left from the previous date before the new one is set, and ICU
        // months count from 0. An era index outside eras_, or any ICU error, gives an empty name
        // and year 0, which can never match a real result.
        UErrorCode status = U_ZERO_ERROR;
        gregorian_->clear();
        gregorian_->set(date.year(), date.month() - 1, date.day());
        japanese_->setTime(gregorian_->getTime(status), status);
        const int era = japanese_->get(UCAL_ERA, status);
        const int year = japanese_->get(UCAL_YEAR, status);
        if (U_FAILURE(status) || era < 0 || era >= eraCount_) return {QString(), 0};
        return {fromIcu(eras_[era]), year};
    }

private:
    // Owns the Japanese calendar; every era and era year is read from it.
    std::unique_ptr<icu::Calendar> japanese_;
    std::unique_ptr<icu::GregorianCalendar> gregorian_;
    std::unique_ptr<icu::SimpleDateFormat> format_;
    // Not owned: the era names array belongs to format_'s date format symbols.
    const icu::UnicodeString* eras_ = nullptr;
    int32_t eraCount_ = 0;
    bool ok_ = false;
};

}  // namespace

// Today is fixed at 2024/06/15 for the whole run, because two-digit years take their century from
// it. The clock is reset after the last test.
class TestDates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        testenv::isolate();
        platform::Clock::setFixed(QDate(2024, 6, 15));
    }
    void cleanupTestCase() { platform::Clock::reset(); }

    // Digits are kept and everything else dropped. The count of digits chooses the reading, and an
    // impossible month or day is clamped.
    void formatDateString_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slashed yyyy/mm/dd") << "2003/04/01" << "2003/04/01";
        // The slashes are dropped, leaving "200341": six digits are read as yy mm dd = 20, 03, 41.
        // Day 41 is clamped to the 31 days of March, giving 2020/03/31.
        QTest::newRow("2003/4/1 is six digits yymmdd") << "2003/4/1" << "2020/03/31";
        QTest::newRow("yy/mm/dd") << "03/04/01" << "2003/04/01";
        QTest::newRow("99 is 1999") << "99/04/01" << "1999/04/01";
        // With today in 2024, 70 becomes 2070 while 71 becomes 1971.
        QTest::newRow("70 is this century") << "70/04/01" << "2070/04/01";
        QTest::newRow("71 is 1971") << "71/04/01" << "1971/04/01";
        QTest::newRow("Feb 30 common year") << "2003/02/30" << "2003/02/28";
        QTest::newRow("Feb 30 leap year") << "2004/02/30" << "2004/02/29";
        QTest::newRow("month 13") << "2003/13/01" << "2003/12/01";
        QTest::newRow("month and day 00") << "2003/00/00" << "2003/01/01";
        // Four digits are too few for any reading, so the result is empty.
        QTest::newRow("four digits") << "1234" << "";
        QTest::newRow("empty") << "" << "";
        // Five digits read as yy mm d: 03, 04, 1 gives 2003/04/01.
        QTest::newRow("five digits, one-digit day") << "03041" << "2003/04/01";
        QTest::newRow("seven digits, one-digit day") << "2003041" << "2003/04/01";
        QTest::newRow("digits past the eighth ignored") << "2003/04/0199" << "2003/04/01";
        QTest::newRow("kanji separators") << "2003年04月01日" << "2003/04/01";
        // The full-width digits are dropped, leaving "030401", which is read as yymmdd.
        QTest::newRow("full-width digits dropped") << "２０03/04/01" << "2003/04/01";
        QTest::newRow("day 31 of a 30-day month") << "20030631" << "2003/06/30";
    }
    void formatDateString() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(FormatDateString(typed), expected);
    }

    // Two-digit years up to 70 take the century of today's date.
    void formatDateStringCenturyFromClock() {
        // The century moves with today's date, but the 70/71 cutoff does not: 03 joins 2105's
        // century while 71 stays 1971.
        platform::FixedClock clock(QDate(2105, 1, 1));
        QCOMPARE(FormatDateString(QStringLiteral("03/04/01")), QStringLiteral("2103/04/01"));
        QCOMPARE(FormatDateString(QStringLiteral("71/04/01")), QStringLiteral("1971/04/01"));
    }

    // Months below 1, and text that is not a number, become 01; months above 12 become 12. Empty
    // or blank input gives an empty result.
    void formatMonth_data() {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blanks") << "  " << "";
        QTest::newRow("0") << "0" << "01";
        QTest::newRow("negative") << "-3" << "01";
        QTest::newRow("15") << "15" << "12";
        QTest::newRow("one digit padded") << "3" << "03";
        QTest::newRow("12") << "12" << "12";
        QTest::newRow("not a number") << "ab" << "01";
    }
    void formatMonth() {
        QFETCH(QString, month);
        QFETCH(QString, expected);
        const QString before = month;
        QCOMPARE(FormatMonth(month), expected);
        // FormatMonth must leave the caller's string as it was.
        QCOMPARE(month, before);
    }

    // dayAfter is the day argument after the call: FormatDay writes the clamped day back into it.
    void formatDay_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("dayAfter");
        QTest::newRow("April 31") << "2003" << "04" << "31" << "30" << "30";
        QTest::newRow("Feb 31, 2000 leap") << "2000" << "02" << "31" << "29" << "29";
        QTest::newRow("Feb 31, 1900 not leap") << "1900" << "02" << "31" << "28" << "28";
        QTest::newRow("Feb 29, 2003") << "2003" << "02" << "29" << "28" << "28";
        QTest::newRow("Feb 29, 2004 kept") << "2004" << "02" << "29" << "29" << "29";
        QTest::newRow("Dec 31 kept") << "2003" << "12" << "31" << "31" << "31";
        QTest::newRow("day 0") << "2003" << "01" << "0" << "01" << "01";
        // Day 4 needs no clamping, so the argument keeps its one digit while the result is padded
        // to "04".
        QTest::newRow("one digit not clamped stays") << "2003" << "04" << "4" << "04" << "4";
        // A month outside 1–12 is given 30 days.
        QTest::newRow("month out of range has 30 days") << "2003" << "13" << "31" << "30" << "30";
    }
    void formatDay() {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, expected);
        QFETCH(QString, dayAfter);
        QCOMPARE(FormatDay(year, month, day), expected);
        QCOMPARE(day, dayAfter);
    }

    // Every fourth year is a leap year, except century years not divisible by 400: 2000 and 2400
    // are leap years, 1900 and 2100 are not.
    void isLeapYear_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("leap");
        QTest::newRow("2000") << 2000 << true;
        QTest::newRow("1900") << 1900 << false;
        QTest::newRow("2004") << 2004 << true;
        QTest::newRow("2003") << 2003 << false;
        QTest::newRow("2100") << 2100 << false;
        QTest::newRow("2400") << 2400 << true;
    }
    void isLeapYear() {
        QFETCH(int, year);
        QFETCH(bool, leap);
        QCOMPARE(IsLeapYear(year), leap);
    }

    // Mode 0 writes yymmdd, mode 1 yy/mm/dd and mode 2 the kanji form, all with the era year. The
    // era name goes back through a reference argument.
    void seirekiToWareki_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("era");
        const QString untouched = QStringLiteral("(untouched)");
        QTest::newRow("mode 2") << "2003/04/01" << 2 << "15年04月01日" << "平成";
        QTest::newRow("mode 1") << "2003/04/01" << 1 << "15/04/01" << "平成";
        QTest::newRow("mode 0") << "2003/04/01" << 0 << "150401" << "平成";
        QTest::newRow("yyyymmdd") << "20030401" << 1 << "15/04/01" << "平成";
        QTest::newRow("blanks around") << "  2003/04/01  " << 1 << "15/04/01" << "平成";
        // The two-digit cutoff here lies between 90 and 91, not at FormatDateString's 70/71. So 91
        // is 1991, Heisei 3, and 90 is 2090, Reiwa 2090 − 2019 + 1 = 72.
        QTest::newRow("yymmdd 91 is 1991") << "910401" << 1 << "03/04/01" << "平成";
        QTest::newRow("yymmdd 90 is 2090") << "900401" << 1 << "72/04/01" << "令和";
        QTest::newRow("1989/01/01 is still Showa") << "1989/01/01" << 1 << "64/01/01" << "昭和";
        QTest::newRow("1989/01/07 last Showa day") << "1989/01/07" << 1 << "64/01/07" << "昭和";
        QTest::newRow("1989/01/08 first Heisei day") << "1989/01/08" << 1 << "01/01/08" << "平成";
        QTest::newRow("1988/12/31") << "1988/12/31" << 1 << "63/12/31" << "昭和";
        // The era year counts from 1 in the era's first year: 2019 − 1989 + 1 = 31.
        QTest::newRow("2019/04/30 last Heisei day") << "2019/04/30" << 1 << "31/04/30" << "平成";
        QTest::newRow("2019/05/01 first Reiwa day") << "2019/05/01" << 1 << "01/05/01" << "令和";
        QTest::newRow("2020/01/01") << "2020/01/01" << 0 << "020101" << "令和";
        QTest::newRow("1912/01/01 still Meiji") << "1912/01/01" << 1 << "45/01/01" << "明治";
        QTest::newRow("1912/07/29 last Meiji day") << "1912/07/29" << 1 << "45/07/29" << "明治";
        QTest::newRow("1912/07/30 first Taisho day") << "1912/07/30" << 1 << "01/07/30" << "大正";
        QTest::newRow("1926/01/01 still Taisho") << "1926/01/01" << 1 << "15/01/01" << "大正";
        QTest::newRow("1926/12/24 last Taisho day") << "1926/12/24" << 1 << "15/12/24" << "大正";
        QTest::newRow("1926/12/25 first Showa day") << "1926/12/25" << 1 << "01/12/25" << "昭和";
        // Month and day are copied as given, without any range check.
        QTest::newRow("month and day as they stand") << "2003/13/45" << 1 << "15/13/45" << "平成";
        // An unknown mode returns nothing but still writes the era name.
        QTest::newRow("unknown mode writes the era") << "2003/04/01" << 3 << "" << "平成";
        QTest::newRow("empty") << "" << 1 << "" << untouched;
        QTest::newRow("blanks") << "   " << 1 << "" << untouched;
        // Seven digits are no accepted form here, although FormatDateString reads them.
        QTest::newRow("no date form") << "2003041" << 1 << "" << untouched;
    }
    void seirekiToWareki() {
        QFETCH(QString, date);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QFETCH(QString, era);
        // The sentinel lets each row tell whether the function wrote the era name at all.
        QString eraName = QStringLiteral("(untouched)");
        QCOMPARE(SeirekiToWareki(date, eraName, mode), expected);
        QCOMPARE(eraName, era);
    }

    void warekiToSeireki_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("era");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Heisei mode 1") << "15/04/01" << "平成" << 1 << "2003/04/01";
        QTest::newRow("Heisei mode 0") << "15/04/01" << "平成" << 0 << "20030401";
        QTest::newRow("Heisei mode 2") << "15/04/01" << "平成" << 2 << "2003年04月01日";
        QTest::newRow("YYMMDD") << "150401" << "平成" << 1 << "2003/04/01";
        QTest::newRow("blanks around") << "  15/04/01 " << "平成" << 1 << "2003/04/01";
        QTest::newRow("Reiwa") << "01/05/01" << "令和" << 1 << "2019/05/01";
        QTest::newRow("Showa") << "64/01/07" << "昭和" << 1 << "1989/01/07";
        QTest::newRow("Taisho") << "01/07/30" << "大正" << 1 << "1912/07/30";
        QTest::newRow("Meiji") << "45/07/29" << "明治" << 1 << "1912/07/29";
        // An era it does not know leaves the date as given, era year included.
        QTest::newRow("unknown era keeps the era year") << "15/04/01" << "天保" << 1 << "15/04/01";
        QTest::newRow("empty field with separators") << "//" << "平成" << 1 << "";
        QTest::newRow("blank") << "   " << "平成" << 1 << "";
        // An unknown mode gives an empty result even for a valid date.
        QTest::newRow("unknown mode") << "15/04/01" << "平成" << 7 << "";
    }
    void warekiToSeireki() {
        QFETCH(QString, date);
        QFETCH(QString, era);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QCOMPARE(WarekiToSeireki(date, era, mode), expected);
    }

    // Every day from 1873 (when Japan took up the Gregorian calendar) to 2100:
    // era and era year agree with ICU's Japanese calendar, so every era's
    // first day and the days either side of it are right, and the era date
    // converts back to the same Western date.
    void erasAgreeWithIndependentCalendar() {
        // The test fails rather than skips when ICU cannot provide the Japanese calendar.
        IcuJapaneseCalendar icu;
        QVERIFY2(icu.ok(), "ICU Japanese calendar not available");
        QString previousEra;
        int eraChanges = 0;
        // Every day from 1873/01/01 to 2100/12/31 is checked, with both directions tested on each
        // day.
        for (QDate d(1873, 1, 1); d <= QDate(2100, 12, 31); d = d.addDays(1)) {
            const QString western = d.toString(QStringLiteral("yyyy/MM/dd"));
            const auto [icuEra, icuYear] = icu.eraOf(d);
            QString era;
            const QString wareki = SeirekiToWareki(western, era, 1);
            // Mode 1 is expected to match ICU's era year padded to two digits. No era year in this
            // range reaches 100, so two digits always suffice.
            const QString expected = QStringLiteral("%1/%2/%3")
                                         .arg(icuYear, 2, 10, QChar(u'0'))
                                         .arg(d.month(), 2, 10, QChar(u'0'))
                                         .arg(d.day(), 2, 10, QChar(u'0'));
            // The test stops at the first mismatch and prints both sides, instead of reporting a
            // failure for each day that follows.
            if (era != icuEra || wareki != expected) {
                QFAIL(qPrintable(
                    QStringLiteral("%1: %2 %3, ICU %4 %5").arg(western, era, wareki, icuEra, expected)));
            }
            if (WarekiToSeireki(wareki, era, 1) != western) {
                QFAIL(qPrintable(
                    QStringLiteral("%1 %2 does not convert back to %3").arg(era, wareki, western)));
            }
            // The first day only sets previousEra. The four changes are Meiji to Taisho, Taisho to
            // Showa, Showa to Heisei and Heisei to Reiwa.
            if (!previousEra.isEmpty() && era != previousEra) ++eraChanges;
            previousEra = era;
        }
        QCOMPARE(eraChanges, 4);
    }
};

// No widgets are used, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestDates)
#include "tst_dates.moc"
