// The fiscal-period rules and the company input check as plain functions:
// the period end, the derived dates, the date link on leaving the start date
// and check_input_data with its order of steps, messages, corrections and
// focus.

#include <QtTest>

#include "ledger/setup/companyrules.h"

namespace M = CompanyMessages;

namespace {

// The baseline that check_input_data accepts unchanged: a full-year period of exactly twelve
// months, treated as an individual (the nameless row below expects the individual's message), with
// the rate switched off. Each checkInput row edits only the fields it names.
CompanyCheckInput validInput() {
    CompanyCheckInput in;
    in.name = QStringLiteral("山田商店");
    in.nendo = QStringLiteral("1");
    in.start = QStringLiteral("2003/04/01");
    in.closing = QStringLiteral("2004/03/31");
    return in;
}

}  // namespace

class TestCompanyRules : public QObject {
    Q_OBJECT

private slots:
    // The period end is the day before the year-later date. For 2003/04/01 the year-later date is
    // 2004/04/01, so the end is 2004/03/31.
    void periodEnd_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("yearLater");
        QTest::newRow("April start") << "2003/04/01"
                                     << "2004/03/31"
                                     << "2004/04/01";
        QTest::newRow("calendar year") << "2004/01/01"
                                       << "2004/12/31"
                                       << "2005/01/01";
        // A 29 February start has no anniversary in 2005, so the year-later date falls back to 28
        // February and the end is the day before it, the 27th.
        QTest::newRow("29 February") << "2004/02/29"
                                     << "2005/02/27"
                                     << "2005/02/28";
        // Counting back one day from 2004/03/01 lands on the leap day, so the end is 2004/02/29
        // rather than the 28th.
        QTest::newRow("ends on a leap day") << "2003/03/01"
                                            << "2004/02/29"
                                            << "2004/03/01";
        QTest::newRow("mid-month") << "2003/04/15"
                                   << "2004/04/14"
                                   << "2004/04/15";
        // An empty box and a day that does not exist both give empty strings from both functions
        // instead of a rolled-over date.
        QTest::newRow("empty box") << ""
                                   << ""
                                   << "";
        QTest::newRow("no such day") << "2003/02/30"
                                     << ""
                                     << "";
    }
    void periodEnd() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, yearLater);
        QCOMPARE(PeriodEnd(start), end);
        QCOMPARE(OneYearLater(start), yearLater);
    }

    // InputLimitDay moves the closing date three months on and clamps the day to the target month.
    // 2004/03/31 goes to June, which has 30 days, so the result is 2004/06/30. KanjiDate keeps a
    // two-digit month and day.
    void derivedDates_data() {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<QString>("inputLimit");
        QTest::addColumn<QString>("printed");
        QTest::newRow("31st into a 30-day month") << "2004/03/31"
                                                  << "2004/06/30"
                                                  << "2004年03月31日";
        // 2004/11/30 lands in February 2005 and is clamped to the 28th. 2003/11/30 lands in leap
        // February 2004, so it becomes the 29th.
        QTest::newRow("into February") << "2004/11/30"
                                       << "2005/02/28"
                                       << "2004年11月30日";
        QTest::newRow("into a leap February") << "2003/11/30"
                                              << "2004/02/29"
                                              << "2003年11月30日";
        // A 31st that lands in March keeps its day and crosses into the next year.
        QTest::newRow("day kept, new year") << "2004/12/31"
                                            << "2005/03/31"
                                            << "2004年12月31日";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void derivedDates() {
        QFETCH(QString, closing);
        QFETCH(QString, inputLimit);
        QFETCH(QString, printed);
        QCOMPARE(InputLimitDay(closing), inputLimit);
        QCOMPARE(KanjiDate(closing), printed);
    }

    // PeriodCalendarMonths counts every calendar month the period touches, both ends included.
    // 2003/04/15 to 2004/04/14 touches April 2003 through April 2004, which is 13 months, and a
    // one-day period counts 1.
    void calendarMonths() {
        QCOMPARE(PeriodCalendarMonths(QStringLiteral("2003/04/01"), QStringLiteral("2004/03/31")), 12);
        QCOMPARE(PeriodCalendarMonths(QStringLiteral("2003/04/15"), QStringLiteral("2004/04/14")), 13);
        QCOMPARE(PeriodCalendarMonths(QStringLiteral("2003/10/01"), QStringLiteral("2003/10/01")), 1);
        QCOMPARE(PeriodStartMonth(QStringLiteral("2003/04/01")), QStringLiteral("2003/04"));
    }

    // Leaving the start-date box.
    void linkClosingDate_data() {
        // Each row gives the full-year flag and the two boxes as the user left them. It then gives
        // the message, the closing date and the save switch that LinkClosingDate must return.
        QTest::addColumn<bool>("fullYear");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("closing");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("closingAfter");
        QTest::addColumn<bool>("enable");
        // In full-year mode the closing box is always overwritten with PeriodEnd(start), and the
        // Linked message is given even when the box already held that date.
        QTest::newRow("通常 sets E(S)") << true << "2003/04/01"
                                        << "" << M::Linked << "2004/03/31" << true;
        QTest::newRow("通常 unchanged, message again") << true << "2003/04/01"
                                                       << "2004/03/31" << M::Linked << "2004/03/31" << true;
        QTest::newRow("通常 leap start") << true << "2004/02/29"
                                         << "" << M::Linked << "2005/02/27" << true;
        // An empty start leaves the closing date alone, asks for the start and disables saving.
        QTest::newRow("empty start") << true << ""
                                     << "2004/03/31" << M::StartRequired << "2004/03/31" << false;
        // In the other mode a closing date from the start up to E(S), here 2004/09/30, is kept
        // with no message.
        QTest::newRow("期中 inside") << false << "2003/10/01"
                                     << "2004/03/31"
                                     << ""
                                     << "2004/03/31" << true;
        QTest::newRow("期中 last day") << false << "2003/10/01"
                                       << "2004/09/30"
                                       << ""
                                       << "2004/09/30" << true;
        // A closing date one year or more after the start is pulled back to E(S), 2004/09/30. A
        // closing date before the start is moved onto the start itself.
        QTest::newRow("期中 one year on") << false << "2003/10/01"
                                          << "2004/10/01" << M::ClosingYearOrMore << "2004/09/30" << true;
        QTest::newRow("期中 before start") << false << "2003/10/01"
                                           << "2003/09/30" << M::ClosingBeforeStart << "2003/10/01" << true;
        QTest::newRow("期中 one-day period") << false << "2003/10/01"
                                             << "2003/10/01"
                                             << ""
                                             << "2003/10/01" << true;
        // An empty closing box stays empty, and saving stays enabled.
        QTest::newRow("期中 empty closing stays") << false << "2003/10/01"
                                                  << ""
                                                  << ""
                                                  << "" << true;
        // A start that is not a real day gives no message and leaves the closing date untouched,
        // but saving is disabled.
        QTest::newRow("half-typed start") << true << "2003/02/30"
                                          << "2004/03/31"
                                          << ""
                                          << "2004/03/31" << false;
    }
    void linkClosingDate() {
        QFETCH(bool, fullYear);
        QFETCH(QString, start);
        QFETCH(QString, closing);
        QFETCH(QString, message);
        QFETCH(QString, closingAfter);
        QFETCH(bool, enable);
        const ClosingDateLink link = LinkClosingDate(fullYear, start, closing);
        QCOMPARE(link.message, message);
        QCOMPARE(link.closing, closingAfter);
        QCOMPARE(link.enableSave, enable);
    }

    // Every row starts from validInput and applies its change column. The row then expects the
    // pass flag, the whole list of messages in order, the closing date handed back and the field
    // that gets focus.
    void checkInput_data() {
        QTest::addColumn<QString>("change");  // field=value;field=value
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("closingAfter");
        QTest::addColumn<int>("focus");
        // Rows that pass expect no focus, given as the integer value of CompanyField::None.
        const int none = int(CompanyField::None);
        QTest::newRow("valid 通常") << "" << true << QStringList() << "2004/03/31" << none;
        QTest::newRow("individual without name") << "name=" << false << QStringList{M::IndividualNameMissing}
                                                 << "2004/03/31" << int(CompanyField::Name);
        QTest::newRow("corporation, blanks only")
            << "name=   ;corp=1" << false << QStringList{M::CorporationNameMissing} << "2004/03/31"
            << int(CompanyField::Name);
        // The name is checked before the dates. With start and closing also empty, only the name
        // message appears, and the closing date comes back empty as given.
        QTest::newRow("name checked first")
            << "name=;start=;closing=" << false << QStringList{M::IndividualNameMissing} << ""
            << int(CompanyField::Name);
        // A period number made only of a space counts as missing, as the blanks-only name does.
        QTest::newRow("no period number")
            << "nendo= " << false << QStringList{M::NendoMissing} << "2004/03/31" << int(CompanyField::Nendo);
        QTest::newRow("no start") << "start=" << false << QStringList{M::StartMissing} << "2004/03/31"
                                  << int(CompanyField::Start);
        QTest::newRow("half-typed start") << "start=2003/04/__" << false << QStringList{M::StartInvalid}
                                          << "2004/03/31" << int(CompanyField::Start);
        // Missing or impossible closing dates are returned as typed, not corrected.
        QTest::newRow("no closing") << "closing=" << false << QStringList{M::ClosingMissing} << ""
                                    << int(CompanyField::Closing);
        QTest::newRow("no such closing day")
            << "closing=2004/02/30" << false << QStringList{M::ClosingInvalid} << "2004/02/30"
            << int(CompanyField::Closing);
        // In full-year mode a closing date of 2004/02/29 is replaced with PeriodEnd(2003/04/01),
        // which is 2004/03/31. The check still passes, with FullYearLinked as its only message.
        QTest::newRow("通常 corrected and saved")
            << "closing=2004/02/29" << true << QStringList{M::FullYearLinked} << "2004/03/31" << none;
        QTest::newRow("期中 inside") << "kichu=1;start=2003/10/01" << true << QStringList() << "2004/03/31"
                                     << none;
        QTest::newRow("期中 one day")
            << "kichu=1;start=2003/10/01;closing=2003/10/01" << true << QStringList() << "2003/10/01" << none;
        QTest::newRow("期中 up to E(S)")
            << "kichu=1;start=2003/10/01;closing=2004/09/30" << true << QStringList() << "2004/09/30" << none;
        // Corrections in the other mode fail the check. A closing date one year on is pulled back
        // to E(S) with focus on Closing. A closing date before the start is moved to the start
        // with focus on Start.
        QTest::newRow("期中 one year on")
            << "kichu=1;start=2003/10/01;closing=2004/10/01" << false << QStringList{M::ClosingYearOrMore}
            << "2004/09/30" << int(CompanyField::Closing);
        QTest::newRow("期中 before start")
            << "kichu=1;start=2003/10/01;closing=2003/09/30" << false << QStringList{M::ClosingBeforeStart}
            << "2003/10/01" << int(CompanyField::Start);
        // A full-year period is also checked by calendar months. Start 2003/04/15 gives end
        // 2004/04/14, which touches 13 months, so the check fails on the start. A 29 February
        // start ending 2005/02/27 also touches 13 months, February 2004 through February 2005.
        QTest::newRow("通常 mid-month start spans 13 months")
            << "start=2003/04/15;closing=2004/04/14" << false << QStringList{M::FullYearMidMonth}
            << "2004/04/14" << int(CompanyField::Start);
        QTest::newRow("通常 leap-day start spans 13 months")
            << "start=2004/02/29;closing=2005/02/27" << false << QStringList{M::FullYearMidMonth}
            << "2005/02/27" << int(CompanyField::Start);
        // The closing date 2004/10/01 is before E(S), 2004/10/14, so there is no year-or-more
        // correction. Yet October 2003 to October 2004 is 13 calendar months. Moving it to
        // 2004/09/30 gives 12 months and passes.
        QTest::newRow("期中 end in the 13th month")
            << "kichu=1;start=2003/10/15;closing=2004/10/01" << false
            << QStringList{M::ShortPeriodThirteenMonths} << "2004/10/01" << int(CompanyField::Closing);
        QTest::newRow("期中 mid-month start, 12 months")
            << "kichu=1;start=2003/10/15;closing=2004/09/30" << true << QStringList() << "2004/09/30" << none;
        // With the rate switched on, 0 counts as missing and 0.0001 is enough. With the rate
        // switched off, 0 is not checked.
        QTest::newRow("rate on, 0") << "rateOn=1;rate=0" << false << QStringList{M::RateMissing}
                                    << "2004/03/31" << int(CompanyField::Rate);
        QTest::newRow("rate on, 0.0001")
            << "rateOn=1;rate=0.0001" << true << QStringList() << "2004/03/31" << none;
        QTest::newRow("rate off, 0") << "rate=0" << true << QStringList() << "2004/03/31" << none;
    }
    void checkInput() {
        QFETCH(QString, change);
        QFETCH(bool, passed);
        QFETCH(QStringList, messages);
        QFETCH(QString, closingAfter);
        QFETCH(int, focus);
        CompanyCheckInput in = validInput();
        // Splitting on ';' with SkipEmptyParts means an empty change column leaves validInput as
        // it is.
        for (const QString& item : change.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // The key is the text before the first '=' and the value is everything after it. So
            // 'name=' gives an empty name and 'nendo= ' gives a single space.
            const QString key = item.section(QLatin1Char('='), 0, 0);
            const QString value = item.section(QLatin1Char('='), 1);
            if (key == QStringLiteral("name")) in.name = value;
            if (key == QStringLiteral("nendo")) in.nendo = value;
            if (key == QStringLiteral("start")) in.start = value;
            if (key == QStringLiteral("closing")) in.closing = value;
            // The keys corp, kichu and rateOn act just by being present; their values are never
            // read.
            if (key == QStringLiteral("corp")) in.corporation = true;
            if (key == QStringLiteral("kichu")) in.fullYear = false;
            if (key == QStringLiteral("rateOn")) in.rateOn = true;
            if (key == QStringLiteral("rate")) in.rate = Currency::fromText(value);
        }
        // The messages are compared as a whole list, so any extra message fails the row.
        const CompanyCheckResult r = check_input_data(in);
        QCOMPARE(r.passed, passed);
        QCOMPARE(r.messages, messages);
        QCOMPARE(r.closing, closingAfter);
        QCOMPARE(int(r.focus), focus);
    }

    // A 期中 correction fails the press; the corrected date passes the next one.
    void correctedClosingPassesNextPress() {
        // The closing date 2003/09/30 is before the start and is corrected to the start, giving a
        // one-day period. The closing date 2005/01/01 is past E(S) and is corrected to 2004/09/30.
        // Both corrected dates must pass the second call with no message.
        for (const QString& closing : {QStringLiteral("2003/09/30"), QStringLiteral("2005/01/01")}) {
            CompanyCheckInput in = validInput();
            in.fullYear = false;
            in.start = QStringLiteral("2003/10/01");
            in.closing = closing;
            const CompanyCheckResult first = check_input_data(in);
            QVERIFY(!first.passed);
            // The returned closing date replaces the typed one before the second call.
            in.closing = first.closing;
            const CompanyCheckResult second = check_input_data(in);
            QVERIFY(second.passed);
            QVERIFY(second.messages.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestCompanyRules)
#include "tst_companyrules.moc"
