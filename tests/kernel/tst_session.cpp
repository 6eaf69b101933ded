// The session: a switch changes only the fields it names and tells its
// listeners once, and not at all when nothing changed.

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
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
