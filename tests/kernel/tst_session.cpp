// The session: a switch changes only the fields it names and tells its
// listeners once, and not at all when nothing changed; the company list and
// the current company's name agree.

#include "kernel/session.h"

#include <QSignalSpy>
#include <QtTest>

class TestSession : public QObject {
    Q_OBJECT

private slots:
    void init() {
        SwitchSession({.cid = QStringLiteral("01"),
                       .name = QStringLiteral("甲商店"),
                       .nowYear = true,
                       .year = SessionYear{QStringLiteral("第 1 期"),
                                           {QStringLiteral("2024/04/01"), QStringLiteral("2025/03/31")}}});
    }

    void switchChangesWhatItNamesAndSignalsOnce() {
        QSignalSpy changed(&TheSession(), &Session::changed);
        // Every field at once: one signal.
        SwitchSession({.cid = QStringLiteral("52"),
                       .name = QStringLiteral("乙商店"),
                       .nowYear = false,
                       .year = SessionYear{QStringLiteral("第 2 期"),
                                           {QStringLiteral("2025/04/01"), QStringLiteral("2026/03/31")}}});
        QCOMPARE(changed.count(), 1);
        const Session& s = TheSession();
        QCOMPARE(s.cid(), QStringLiteral("52"));
        QCOMPARE(TheSession().companyName(), QStringLiteral("乙商店"));
        QCOMPARE(s.nowYear(), false);
        QCOMPARE(s.nendo(), QStringLiteral("第 2 期"));
        QCOMPARE(s.period().lastDay, QStringLiteral("2026/03/31"));

        // A field left out keeps its value; the label alone leaves the period.
        SwitchSession({.nendo = QStringLiteral("第 3 期")});
        QCOMPARE(changed.count(), 2);
        QCOMPARE(s.cid(), QStringLiteral("52"));
        QCOMPARE(TheSession().companyName(), QStringLiteral("乙商店"));
        QCOMPARE(s.period().firstDay, QStringLiteral("2025/04/01"));

        // The same values again, or nothing named: no signal.
        SwitchSession({.cid = QStringLiteral("52"), .nowYear = false});
        SwitchSession({});
        QCOMPARE(changed.count(), 2);
    }

    // The company list tells each change with its row; renaming the current
    // company's entry renames the session's company, and a switch that names
    // the current company renames its entry. An id the list lacks changes nothing.
    void companyListAndSessionName() {
        CompanyList& companies = TheSession().companies();
        companies.replace({{QStringLiteral("01"), QStringLiteral("甲商店")},
                           {QStringLiteral("52"), QStringLiteral("乙商店")}});
        QSignalSpy added(&companies, &CompanyList::added);
        QSignalSpy renamed(&companies, &CompanyList::renamed);
        QSignalSpy removed(&companies, &CompanyList::removed);

        companies.add(QStringLiteral("53"), QStringLiteral("丙商店"));
        QCOMPARE(added.takeFirst().value(0).toInt(), 2);
        companies.rename(QStringLiteral("53"), QStringLiteral("丙商会"));
        QCOMPARE(renamed.takeFirst().value(0).toInt(), 2);
        QCOMPARE(TheSession().companyName(), QStringLiteral("甲商店"));  // not the current company

        companies.rename(QStringLiteral("01"), QStringLiteral("甲商会"));
        QCOMPARE(TheSession().companyName(), QStringLiteral("甲商会"));
        SwitchSession({.name = QStringLiteral("甲商事")});
        QCOMPARE(companies.at(0).name, QStringLiteral("甲商事"));
        QCOMPARE(renamed.count(), 2);

        companies.rename(QStringLiteral("99"), QStringLiteral("無い"));
        companies.remove(QStringLiteral("99"));
        QCOMPARE(renamed.count(), 2);
        QCOMPARE(removed.count(), 0);
        companies.remove(QStringLiteral("52"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().value(0).toInt(), 1);
        QCOMPARE(removed.first().value(1).toString(), QStringLiteral("52"));
        QCOMPARE(companies.count(), 2);
        QCOMPARE(companies.indexOf(QStringLiteral("53")), 1);
        companies.replace({});
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
