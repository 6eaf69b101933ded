// Currency: exact fixed-point amounts, their text forms and rounding.

#include "platform/currency.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <limits>
#include <optional>

// Lets the data table carry an optional raw count, where an empty optional marks text that
// Currency::parse must refuse.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Builds an amount straight from its raw count of ten-thousandths of a yen, so 10000 is one yen
// and 1 is 0.0001 yen.
Currency raw(qint64 r) { return Currency::fromRaw(r); }

// As amounts, the largest raw count reads 922337203685477.5807 yen and the least reads
// -922337203685477.5808 yen.
constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
constexpr qint64 kLeast = std::numeric_limits<qint64>::min();

}  // namespace

class TestCurrency : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("expected");  // raw count, nullopt = refused
        using R = std::optional<qint64>;
        // Expected values are raw counts, the text's yen times 10,000: "1,500" gives 1,500 ×
        // 10,000 = 15,000,000.
        QTest::newRow("grouping") << "1,500" << R(15000000);
        QTest::newRow("negative decimal") << "-320.5" << R(-3205000);
        QTest::newRow("plain") << "1200" << R(12000000);
        QTest::newRow("full-width digits") << "１２３" << R(1230000);
        QTest::newRow("full-width grouping") << "１，５００" << R(15000000);
        // Blanks around the text, the ideographic space among them, and a yen sign in either width
        // are dropped before the number is read.
        QTest::newRow("yen sign and blanks") << " ¥1,200　" << R(12000000);
        QTest::newRow("minus before yen sign") << "-￥5" << R(-50000);
        QTest::newRow("minus sign U+2212") << "−5" << R(-50000);
        QTest::newRow("plus") << "+5" << R(50000);
        QTest::newRow("four decimals") << "0.0001" << R(1);
        // Digits past the fourth decimal round half away from zero: 0.00005 is half a raw unit and
        // becomes 1, -0.00005 becomes -1, and 0.000049 is below half and gives 0.
        QTest::newRow("fifth decimal 5 rounds up") << "0.00005" << R(1);
        QTest::newRow("fifth decimal 4 rounds down") << "0.000049" << R(0);
        QTest::newRow("negative fifth decimal rounds away from zero") << "-0.00005" << R(-1);
        // The text of the largest raw count is accepted; one unit more is refused rather than
        // wrapped round.
        QTest::newRow("largest") << "922337203685477.5807" << R(std::numeric_limits<qint64>::max());
        QTest::newRow("past the largest") << "922337203685477.5808" << R();
        // Ten to the sixteenth yen would be 10^20 raw, past the roughly 9.22 × 10^18 a qint64
        // holds; the leading-zero rows show that the count of digits alone does not refuse text.
        QTest::newRow("too many digits") << "10000000000000000" << R();
        QTest::newRow("leading zeros add nothing") << "0000000000000001" << R(10000);
        QTest::newRow("leading zeros before the largest") << "000922337203685477.5807"
                                                          << R(std::numeric_limits<qint64>::max());
        // Full-width digits are read, but circled and superscript digits are refused.
        QTest::newRow("circled digit") << "①" << R();
        QTest::newRow("superscript digit") << "1²" << R();
        QTest::newRow("letters") << "abc" << R();
        QTest::newRow("empty") << "" << R();
        QTest::newRow("blanks") << "   " << R();
        QTest::newRow("sign alone") << "-" << R();
        QTest::newRow("point alone") << "." << R();
        QTest::newRow("two points") << "1.2.3" << R();
        QTest::newRow("trailing sign") << "5-" << R();
        QTest::newRow("exponent") << "1e5" << R();
        // A comma is taken as grouping and never as a decimal point, so "320,5" is 3,205 yen,
        // 32,050,000 raw, not 320.5.
        QTest::newRow("a comma is grouping wherever it stands") << "320,5" << R(3205000 * 10);
    }
    // Checks both entry points: parse gives no value for refused text, while fromText gives zero
    // for it, hence the value_or(0).
    void parse() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, expected);
        const std::optional<Currency> parsed = Currency::parse(text);
        QCOMPARE(parsed.has_value(), expected.has_value());
        if (expected) QCOMPARE(parsed->raw(), *expected);
        QCOMPARE(Currency::fromText(text).raw(), expected.value_or(0));
    }

    // The plain text form has no grouping and no trailing zeros, and shows only the decimals the
    // amount needs.
    void toText_data() {
        QTest::addColumn<qint64>("rawValue");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << qint64(12000000) << "1200";
        QTest::newRow("negative decimal") << qint64(-3205000) << "-320.5";
        QTest::newRow("smallest unit") << qint64(1) << "0.0001";
        QTest::newRow("negative smallest unit") << qint64(-1) << "-0.0001";
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("no grouping") << qint64(12345678900000) << "1234567890";
        QTest::newRow("minimum") << std::numeric_limits<qint64>::min() << "-922337203685477.5808";
    }
    void toText() {
        QFETCH(qint64, rawValue);
        QFETCH(QString, text);
        QCOMPARE(raw(rawValue).toText(), text);
        // Except for the least count, every text form must parse back to the raw count it came
        // from.
        if (rawValue != std::numeric_limits<qint64>::min()) QCOMPARE(Currency::parse(text)->raw(), rawValue);
    }

    // A decimals value of -1 shows as many decimals as the amount needs; any other count rounds
    // half away from zero to that many places. For example, 1,234,567 raw is 123.4567 and two
    // places give 123.46; grouping follows the rounding, so 999,999.5 yen with no decimals becomes
    // 1,000,000.
    void toDisplay_data() {
        QTest::addColumn<qint64>("rawValue");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("1,500") << qint64(15000000) << -1 << "1,500";
        QTest::newRow("millions") << qint64(12345670000) << -1 << "1,234,567";
        QTest::newRow("negative") << qint64(-12345670000) << -1 << "-1,234,567";
        QTest::newRow("three digits") << qint64(9990000) << -1 << "999";
        QTest::newRow("decimals as needed") << qint64(-3205000) << -1 << "-320.5";
        QTest::newRow("two decimals rounded") << qint64(1234567) << 2 << "123.46";
        QTest::newRow("two decimals padded") << qint64(15000000) << 2 << "1,500.00";
        QTest::newRow("no decimals, half away from zero") << qint64(-5000) << 0 << "-1";
        QTest::newRow("no decimals, below half") << qint64(-4999) << 0 << "0";
        QTest::newRow("rounding carries into grouping") << qint64(9999995000) << 0 << "1,000,000";
        QTest::newRow("four decimals") << qint64(1) << 4 << "0.0001";
        QTest::newRow("four decimals of whole yen") << qint64(15000000) << 4 << "1,500.0000";
        QTest::newRow("zero as needed") << qint64(0) << -1 << "0";
        QTest::newRow("zero, no decimals") << qint64(0) << 0 << "0";
        QTest::newRow("whole negative, no decimals") << qint64(-10000000) << 0 << "-1,000";
        QTest::newRow("below a yen as needed") << qint64(-1) << -1 << "-0.0001";
        QTest::newRow("half up, no decimals") << qint64(10005000) << 0 << "1,001";
        // Rounding at the limits carries past what 64 bits hold.
        QTest::newRow("largest, whole yen") << kLargest << 0 << "922,337,203,685,478";
        QTest::newRow("least, whole yen") << kLeast << 0 << "-922,337,203,685,478";
        // The same largest count rounds .5807 to .6 with one decimal and to .58 with two.
        QTest::newRow("largest, one decimal") << kLargest << 1 << "922,337,203,685,477.6";
        QTest::newRow("largest, two decimals") << kLargest << 2 << "922,337,203,685,477.58";
        QTest::newRow("least, as needed") << kLeast << -1 << "-922,337,203,685,477.5808";
    }
    void toDisplay() {
        QFETCH(qint64, rawValue);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(raw(rawValue).toDisplay(decimals), text);
    }

    // 10,000 additions of 0.01 give exactly 100 yen.
    void sumsAreExact() {
        // 0.01 yen is 100 raw, and 10,000 × 100 = 1,000,000 raw, exactly 100 yen; both repeated
        // addition and a single multiplication must reach it.
        const Currency cent = *Currency::parse(QStringLiteral("0.01"));
        Currency sum;
        for (int i = 0; i < 10000; ++i) sum += cent;
        QCOMPARE(sum, Currency::fromYen(100));
        QCOMPARE(cent * 10000, Currency::fromYen(100));
        QCOMPARE(sum.toText(), QStringLiteral("100"));
    }

    // Product raw is a × b / 10,000 and quotient raw is a × 10,000 / b, each rounded half to even:
    // 3 × 5,000 / 10,000 = 1.5 gives 2, and 1 × 5,000 / 10,000 = 0.5 gives 0.
    void arithmeticRoundsHalfEven_data() {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("product");
        QTest::addColumn<qint64>("quotient");
        // a * b and a / b, raw counts; b = 0.5 yen makes every product a tie,
        // b = 2 yen every quotient of an odd count.
        QTest::newRow("0.0001 x 0.5 / 2") << qint64(1) << qint64(5000) << qint64(0) << qint64(2);
        QTest::newRow("0.0003 x 0.5") << qint64(3) << qint64(5000) << qint64(2) << qint64(6);
        QTest::newRow("-0.0001 x 0.5") << qint64(-1) << qint64(5000) << qint64(0) << qint64(-2);
        QTest::newRow("-0.0003 x 0.5") << qint64(-3) << qint64(5000) << qint64(-2) << qint64(-6);
        // 1 × 10,000 / 20,000 = 0.5 ties down to 0, a of 3 gives 1.5 and ties up to 2, and a of 5
        // gives 2.5 and ties down to 2.
        QTest::newRow("0.0001 / 2 ties to 0") << qint64(1) << qint64(20000) << qint64(2) << qint64(0);
        QTest::newRow("0.0003 / 2 ties to 2") << qint64(3) << qint64(20000) << qint64(6) << qint64(2);
        QTest::newRow("0.0005 / 2 ties to 2") << qint64(5) << qint64(20000) << qint64(10) << qint64(2);
        QTest::newRow("-0.0003 / 2") << qint64(-3) << qint64(20000) << qint64(-6) << qint64(-2);
        // 10,000 × 10,000 / 30,000 = 3,333.33… gives 3,333; with a of 20,000 it is 6,666.67…,
        // giving 6,667.
        QTest::newRow("1 / 3") << qint64(10000) << qint64(30000) << qint64(30000) << qint64(3333);
        QTest::newRow("2 / 3") << qint64(20000) << qint64(30000) << qint64(60000) << qint64(6667);
        // The intermediate 10^15 × 1,230,000, about 1.23 × 10^21, is beyond 64 bits, yet the
        // product 1.23 × 10^17 raw and the quotient 10^19 / 1,230,000 = 8,130,081,300,813.008…
        // must come out exact.
        QTest::newRow("large product stays exact") << qint64(1000000000000000) << qint64(1230000)
                                                   << qint64(123000000000000000) << qint64(8130081300813);
    }
    void arithmeticRoundsHalfEven() {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(qint64, product);
        QFETCH(qint64, quotient);
        QCOMPARE((raw(a) * raw(b)).raw(), product);
        QCOMPARE((raw(a) / raw(b)).raw(), quotient);
    }

    // Dividing by a zero amount yields zero and throws no exception.
    void divisionByZeroGivesZero() { QCOMPARE(Currency::fromYen(5) / Currency(), Currency()); }

    // The float rate is multiplied as its decimal text, not its binary value, and the product
    // rounds half to even.
    void timesRate_data() {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<float>("rate");
        QTest::addColumn<qint64>("expected");
        // 110.23f is 110.2300033569…; the product must be the decimal one.
        QTest::newRow("rate as written") << qint64(10000000000) << 110.23f << qint64(1102300000000);
        QTest::newRow("0.1") << qint64(10000000) << 0.1f << qint64(1000000);
        // One yen × 0.00005 is 0.00005 yen, half a raw unit, which ties to even 0; three yen give
        // 1.5 units, which tie to 2.
        QTest::newRow("tie to even 0") << qint64(10000) << 0.00005f << qint64(0);
        QTest::newRow("tie to even 2") << qint64(30000) << 0.00005f << qint64(2);
        QTest::newRow("negative amount") << qint64(-30000) << 0.00005f << qint64(-2);
        QTest::newRow("rate 1") << qint64(-3205000) << 1.0f << qint64(-3205000);
        QTest::newRow("rate 0") << qint64(-3205000) << 0.0f << qint64(0);
    }
    // A rate as typed (nine digits: no single-precision number holds it)
    // multiplies as its decimal text.
    void timesRateAsTyped() {
        // 10 yen × 12345.6789 = 123,456.789 yen = 1,234,567,890 raw; 100 yen × 110.1234 =
        // 11,012.34 yen, that is 11,012 yen and 3,400 raw.
        QCOMPARE(Currency::fromYen(10).timesRate(12345.6789), Currency::fromRaw(1234567890));
        QCOMPARE(Currency::fromYen(100).timesRate(110.1234), Currency::fromYen(11012) + Currency::fromRaw(3400));
    }
    void timesRate() {
        QFETCH(qint64, amount);
        QFETCH(float, rate);
        QFETCH(qint64, expected);
        QCOMPARE(raw(amount).timesRate(rate).raw(), expected);
    }

    // The rate's decimal text can run to hundreds of digits after the point
    // (1e-300): the product stays exact without overflowing its 128-bit
    // denominator, a rate below 10^-20 gives 0 (or its exact tie-free
    // product), and a rate whose product no amount holds is an overflow.
    void timesRateOfExtremeRates() {
        const Currency largest = Currency::fromRaw(std::numeric_limits<qint64>::max());
        // A rate this small multiplies even the largest amount, of either sign, to zero.
        QCOMPARE(largest.timesRate(1e-300), Currency());
        QCOMPARE((-largest).timesRate(1e-38), Currency());
        QCOMPARE(largest.timesRate(std::numeric_limits<double>::denorm_min()), Currency());
        // 10^16 × 1.5e-12 = 15,000 (1.5 yen), exact.
        QCOMPARE(Currency::fromRaw(10000000000000000).timesRate(1.5e-12), Currency::fromRaw(15000));
        // 9,223,372,036,854,775,807 × 1e-19 = 0.92…: 1/10,000 yen.
        QCOMPARE(largest.timesRate(1e-19), Currency::fromRaw(1));
        // Zero times any rate stays zero, with no overflow even at 1e300.
        QCOMPARE(Currency().timesRate(1e300), Currency());
        // One raw unit at 1e300 would come to about 10^296 yen, so it throws.
        QVERIFY_THROWS_EXCEPTION(CurrencyOverflow, Currency::fromRaw(1).timesRate(1e300));
        QVERIFY_THROWS_EXCEPTION(CurrencyOverflow, largest.timesRate(std::numeric_limits<double>::max()));
    }

    // Rounding to whole yen goes half away from zero, unlike the half-to-even arithmetic above:
    // 2.5 yen becomes 3 and -0.5 becomes -1.
    void roundedToYen_data() {
        QTest::addColumn<qint64>("rawValue");
        QTest::addColumn<qint64>("yen");
        QTest::newRow("0.5") << qint64(5000) << qint64(1);
        QTest::newRow("-0.5") << qint64(-5000) << qint64(-1);
        QTest::newRow("1.4999") << qint64(14999) << qint64(1);
        QTest::newRow("2.5") << qint64(25000) << qint64(3);
    }
    void roundedToYen() {
        QFETCH(qint64, rawValue);
        QFETCH(qint64, yen);
        QCOMPARE(raw(rawValue).roundedToYen(), Currency::fromYen(yen));
    }

    // A null variant and one holding an empty string give zero; a qint64 is read as a raw count
    // and a stored Currency as itself.
    void fromVariant() {
        QCOMPARE(Currency::fromVariant(QVariant()), Currency());
        QCOMPARE(Currency::fromVariant(QVariant(QMetaType::fromType<QString>())), Currency());
        QCOMPARE(Currency::fromVariant(QVariant(qint64(-3205000))), raw(-3205000));
        QCOMPARE(Currency::fromVariant(QVariant::fromValue(raw(7))), raw(7));
    }

    // Decimal text never follows the user's locale: a comma decimal
    // separator (German, in Qt and in the C library) changes neither what is
    // read nor what is written.
    void textIgnoresLocale() {
        QTemporaryDir localeDir;
        // Puts the C library into a German locale when one can be had, so C-level number
        // formatting would also use a comma.
        const bool cLocale = installGermanCLocale(localeDir.path());
        if (!cLocale) qInfo("no German C locale could be built; checking with Qt's default locale only");
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Confirms that the Qt default locale now writes a comma as its decimal point, so the
        // checks below really run under it.
        QCOMPARE(QLocale().toString(1.5), QStringLiteral("1,5"));

        QCOMPARE(Currency::parse(QStringLiteral("-320.5"))->raw(), qint64(-3205000));
        QCOMPARE(Currency::parse(QStringLiteral("1200"))->raw(), qint64(12000000));
        QCOMPARE(raw(-3205000).toText(), QStringLiteral("-320.5"));
        QCOMPARE(raw(12000000).toText(), QStringLiteral("1200"));
        QCOMPARE(raw(15000000).toDisplay(2), QStringLiteral("1,500.00"));
        // The float 0.1 still multiplies as one tenth under a comma locale: 1,000 yen becomes 100
        // yen.
        QCOMPARE(Currency::fromYen(1000).timesRate(0.1f), Currency::fromYen(100));

        // Restores Qt's default locale, drops the locale path and sets the C library to C.UTF-8,
        // so later tests run outside the German locale.
        QLocale::setDefault(before);
        qunsetenv("LOCPATH");
        std::setlocale(LC_ALL, "C.UTF-8");
    }

private:
    // Compiles de_DE.UTF-8 into dir (the machine has no German locale
    // installed) and makes it the C library's locale.
    static bool installGermanCLocale(const QString& dir) {
        // Uses an installed de_DE.UTF-8 if there is one, and counts it only if its decimal point
        // really is a comma.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return std::localeconv()->decimal_point == QByteArray(",");
        QProcess localedef;
        // Otherwise the locale is compiled with localedef into dir; the final setlocale and
        // decimal point check, not the tool's exit status, decides success.
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), dir + QStringLiteral("/de_DE.UTF-8")});
        // Gives localedef up to a minute; if it has not finished by then, the German locale is
        // treated as unavailable.
        if (!localedef.waitForFinished(60000)) return false;
        // LOCPATH points the C library at dir, where the compiled locale was written.
        qputenv("LOCPATH", dir.toLocal8Bit());
        return std::setlocale(LC_ALL, "de_DE.UTF-8") && std::localeconv()->decimal_point == QByteArray(",");
    }

    // Arithmetic whose result 64 bits cannot hold throws instead of wrapping
    // round to a wrong amount; the results just inside stay exact.
    void overflowThrows_data() {
        // 0 +, 1 -, 2 * int, 3 * Currency, 4 unary -, 5 fromYen, 6 +=, 7 -=, 8 abs,
        // 9 / Currency, 10 roundedToYen, 11 timesRate(b)
        QTest::addColumn<int>("op");
        // a and b are raw counts; b also serves as the integer factor for op 2 and as the rate for
        // op 11.
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<bool>("overflows");
        QTest::newRow("sum beyond") << 0 << INT64_MAX << qint64(1) << true;
        QTest::newRow("sum inside") << 0 << INT64_MAX - 1 << qint64(1) << false;
        QTest::newRow("difference beyond") << 1 << INT64_MIN << qint64(1) << true;
        // INT64_MAX / 2 + 1 times 2 is INT64_MAX + 1, one past the largest.
        QTest::newRow("product beyond") << 2 << INT64_MAX / 2 + 1 << qint64(2) << true;
        // 20,000 raw is two yen, so the product's raw count is twice the largest.
        QTest::newRow("product of amounts beyond") << 3 << INT64_MAX << qint64(20000) << true;
        QTest::newRow("negation of the least") << 4 << INT64_MIN << qint64(0) << true;
        // fromYen multiplies by 10,000, so INT64_MAX / 10,000 + 1 yen lands just past the largest,
        // while INT64_MAX / 10,000 yen fits.
        QTest::newRow("whole yen beyond") << 5 << INT64_MAX / 10000 + 1 << qint64(0) << true;
        QTest::newRow("whole yen inside") << 5 << INT64_MAX / 10000 << qint64(0) << false;
        // At the int64 limits.
        QTest::newRow("largest plus zero") << 0 << kLargest << qint64(0) << false;
        QTest::newRow("least plus one unit") << 0 << kLeast << qint64(1) << false;
        QTest::newRow("least plus minus one unit") << 0 << kLeast << qint64(-1) << true;
        QTest::newRow("largest plus largest") << 0 << kLargest << kLargest << true;
        QTest::newRow("largest minus minus one unit") << 1 << kLargest << qint64(-1) << true;
        QTest::newRow("zero minus least") << 1 << qint64(0) << kLeast << true;
        // -1 minus INT64_MIN is INT64_MAX, exactly the largest.
        QTest::newRow("minus one unit minus least") << 1 << qint64(-1) << kLeast << false;
        QTest::newRow("least minus largest") << 1 << kLeast << kLargest << true;
        QTest::newRow("largest negated") << 4 << kLargest << qint64(0) << false;
        QTest::newRow("least times minus one") << 2 << kLeast << qint64(-1) << true;
        QTest::newRow("largest times minus one") << 2 << kLargest << qint64(-1) << false;
        QTest::newRow("product below the least") << 2 << kLeast / 2 - 1 << qint64(2) << true;
        // kLeast / 2 × 2 is kLeast itself, while one less than kLeast / 2 goes below it.
        QTest::newRow("product at the least") << 2 << kLeast / 2 << qint64(2) << false;
        QTest::newRow("least times minus one yen") << 3 << kLeast << qint64(-10000) << true;
        QTest::newRow("largest times one yen") << 3 << kLargest << qint64(10000) << false;
        // 10^12 yen times 10^6 yen is 10^18 yen, which is 10^22 raw.
        QTest::newRow("large amounts multiplied") << 3 << qint64(10000) * 1'000'000'000'000 << qint64(10000) * 1'000'000
                                                  << true;
        QTest::newRow("whole yen below the least") << 5 << kLeast / 10000 - 1 << qint64(0) << true;
        QTest::newRow("added in place beyond") << 6 << kLargest << qint64(1) << true;
        QTest::newRow("subtracted in place beyond") << 7 << kLeast << qint64(1) << true;
        QTest::newRow("magnitude of the least") << 8 << kLeast << qint64(0) << true;
        QTest::newRow("magnitude of the least plus one unit") << 8 << kLeast + 1 << qint64(0) << false;
        // Dividing by 0.0001 yen multiplies the raw count by 10,000, while dividing by one yen
        // leaves it unchanged.
        QTest::newRow("largest divided by one unit") << 9 << kLargest << qint64(1) << true;
        QTest::newRow("largest divided by one yen") << 9 << kLargest << qint64(10000) << false;
        // The largest amount rounded to whole yen goes up to 922,337,203,685,478 yen, past the
        // largest.
        QTest::newRow("largest rounded to yen") << 10 << kLargest << qint64(0) << true;
        QTest::newRow("largest at rate 1") << 11 << kLargest << qint64(1) << false;
        QTest::newRow("largest at rate 2") << 11 << kLargest << qint64(2) << true;
        // A b of 0 selects the rate 1e30 in op 11; one yen × 1e30 is far past the largest.
        QTest::newRow("one yen at rate 1e30") << 11 << qint64(10000) << qint64(0) << true;
    }
    void overflowThrows() {
        QFETCH(int, op);
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(bool, overflows);
        const Currency x = Currency::fromRaw(a), y = Currency::fromRaw(b);
        bool thrown = false;
        try {
            switch (op) {
                // Results are discarded; only whether CurrencyOverflow was thrown is compared with
                // the expectation.
                case 0: (void)(x + y); break;
                case 1: (void)(x - y); break;
                case 2: (void)(x * b); break;
                case 3: (void)(x * y); break;
                case 4: (void)(-x); break;
                case 5: (void)Currency::fromYen(a); break;
                // The compound assignments work on a copy that can change, because x is const.
                case 6: { Currency z = x; z += y; break; }
                case 7: { Currency z = x; z -= y; break; }
                case 8: (void)x.abs(); break;
                case 9: (void)(x / y); break;
                case 10: (void)x.roundedToYen(); break;
                case 11: (void)x.timesRate(b == 0 ? 1e30 : double(b)); break;
            }
        } catch (const CurrencyOverflow&) {
            thrown = true;
        }
        QCOMPARE(thrown, overflows);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestCurrency)
#include "tst_currency.moc"
