// Null and value helpers, the "code name" split and the half-width trim.

#include "kernel/values.h"
#include "platform/currency.h"

#include <QtTest>

// Each `_data` slot fills a table of rows, and QtTest then runs the slot with the same name minus
// the suffix once per row; that slot reads the columns by name with QFETCH, and a failure message
// shows the row's name.
class TestValues : public QObject {
    Q_OBJECT

private slots:
    void nullToZero_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        // An invalid QVariant and a QVariant that carries only a type and no value both come back
        // as the int 0, not as a zero of the row's own type.
        QTest::newRow("invalid") << QVariant() << QVariant(0);
        QTest::newRow("null text") << QVariant(QMetaType::fromType<QString>()) << QVariant(0);
        QTest::newRow("null integer") << QVariant(QMetaType::fromType<qint64>()) << QVariant(0);
        QTest::newRow("empty text") << QVariant(QString()) << QVariant(0);
        // A real zero is not treated as null, so it keeps its qint64 type; nullToZero checks that
        // through metaType.
        QTest::newRow("zero") << QVariant(qint64(0)) << QVariant(qint64(0));
        QTest::newRow("12.5") << QVariant(12.5) << QVariant(12.5);
        QTest::newRow("text abc") << QVariant(QStringLiteral("abc")) << QVariant(QStringLiteral("abc"));
        // A single blank is not empty text, so it passes through unchanged.
        QTest::newRow("blank text is not empty")
            << QVariant(QStringLiteral(" ")) << QVariant(QStringLiteral(" "));
    }
    void nullToZero() {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QVariant result = NullToZero(value);
        // The type is compared before the value, so a result with the right value but another
        // numeric type, such as int 0 where qint64 0 is expected, fails.
        QCOMPARE(result.metaType(), expected.metaType());
        QCOMPARE(result, expected);
    }

    void nullToSpace_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // Invalid, null and empty inputs all give a single blank, never an empty string.
        QTest::newRow("invalid") << QVariant() << " ";
        QTest::newRow("null text") << QVariant(QMetaType::fromType<QString>()) << " ";
        QTest::newRow("empty text") << QVariant(QString()) << " ";
        QTest::newRow("5") << QVariant(5) << "5";
        QTest::newRow("date text") << QVariant(QStringLiteral("2003/04/01")) << "2003/04/01";
        // By the expected text, the raw amount carries four decimal places: -3205000 / 10000 =
        // -320.5, printed without trailing zeros.
        QTest::newRow("amount") << QVariant::fromValue(Currency::fromRaw(-3205000)) << "-320.5";
    }
    void nullToSpace() {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(NullToSpace(value), expected);
    }

    void splitAtBlank_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rest");
        // The outer half-width blanks go first, then the text splits at its first blank, so "101"
        // is returned and "現金" lands in the rest.
        QTest::newRow("code name with blanks around") << "  101 現金  " << "101" << "現金";
        QTest::newRow("code alone") << "101" << "101" << "";
        // Only the first blank is used up as the separator, so the second one stays at the head of
        // the rest.
        QTest::newRow("two blanks keep one in the rest") << "101  現金" << "101" << " 現金";
        QTest::newRow("name with a blank inside") << "101 普通 預金" << "101" << "普通 預金";
        // U+3000 does not separate, so the whole text is the code and the rest is empty.
        QTest::newRow("full-width blank is not a separator") << "101\u3000現金" << "101\u3000現金" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void splitAtBlank() {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, rest);
        // The out-parameter starts with junk, so the rows with no rest prove that SplitAtBlank
        // clears it instead of leaving the caller's old value.
        QString restOut = QStringLiteral("stale");
        QCOMPARE(SplitAtBlank(text, restOut), code);
        QCOMPARE(restOut, rest);
    }

    void trim_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        // Only U+0020 is removed: the inner blank is kept, and LTrim and RTrim each leave the
        // other side alone.
        QTest::newRow("half-width blanks") << "  ab c  " << "ab c" << "ab c  " << "  ab c";
        QTest::newRow("full-width blanks stay") << "\u3000ab\u3000" << "\u3000ab\u3000" << "\u3000ab\u3000"
                                                << "\u3000ab\u3000";
        // Tab and newline do not count as blanks here, so Trim and RTrim drop only the space after
        // the newline.
        QTest::newRow("tab and newline stay") << "\tab\n " << "\tab\n" << "\tab\n " << "\tab\n";
        QTest::newRow("blanks only") << "   " << "" << "" << "";
        QTest::newRow("empty") << "" << "" << "" << "";
    }
    void trim() {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QCOMPARE(Trim(text), trimmed);
        QCOMPARE(LTrim(text), left);
        QCOMPARE(RTrim(text), right);
    }
};

// QTEST_GUILESS_MAIN builds a main around a QCoreApplication, so these checks run without a
// display.
QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
