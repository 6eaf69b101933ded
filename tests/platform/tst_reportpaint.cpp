// The report engine's drawing without widgets: PDF output read back as text,
// pagination with group breaks and sums, the text layer and the faces.

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/pdffile.h"
#include "platform/reportpaint.h"
#include "platform/threads.h"
#include "reportfixture.h"
#include "support/testenv.h"

using namespace platform::report;
using namespace reportfixture;

class TestReportPaint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testenv::isolate(); }

    // A row copied out of a document owns the texts that the document's
    // storage held for it (QString::fromRawData): the copy stays whole once
    // that storage is gone, under ASan too.
    void copiedRowOwnsBorrowedTexts() {
        auto store = std::make_unique<char16_t[]>(8);
        std::copy_n(u"現金売上", 4, store.get());
        const auto borrowed = [&](int from, int n) {
            return QString::fromRawData(reinterpret_cast<const QChar*>(store.get() + from), n);
        };
        std::vector<Cell> moved;
        moved.push_back(Cell(borrowed(0, 2)));
        moved.push_back(Cell(yen(500)));
        Row row = Row::detail(std::move(moved));
        QVERIFY(row.cells[0].text().constData() == reinterpret_cast<const QChar*>(store.get()));  // still borrowed
        row.text = borrowed(2, 2);
        const Row copied = row;
        Row assigned;
        assigned = row;
        std::vector<Cell> cells;
        cells.push_back(row.cells[0]);
        std::fill_n(store.get(), 4, u'x');  // what the storage held is gone
        store.reset();
        for (const Row* r : std::initializer_list<const Row*>{&copied, &assigned}) {
            QCOMPARE(r->cells[0].text(), QStringLiteral("現金"));
            QVERIFY(r->cells[1].amount() == yen(500));
            QCOMPARE(r->text, QStringLiteral("売上"));
        }
        QCOMPARE(cells[0].text(), QStringLiteral("現金"));
    }

    void pdfShowsHeaderRowsAndSums() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QString error;
        QVERIFY2(writePdf(ledgerDocument(), pdf, &error), qPrintable(error));
        const QString text = pdfText(pdf);
        const QString flat = squeezed(text);
        QVERIFY2(flat.contains(QStringLiteral("試算表")), qPrintable(text));
        QVERIFY(flat.contains(QStringLiteral("株式会社日本商事")));
        QVERIFY(flat.contains(QStringLiteral("2010年4月度")));
        QVERIFY(flat.contains(QStringLiteral("伝票番号12〜40")));
        QVERIFY(flat.contains(QStringLiteral("流動資産")));
        // Amounts with thousands separators, each row on its own line.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("101\\s+現金\\s+1,234,567\\n"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("102\\s+普通預金\\s+20,000\\s+500\\n"))));
        // Group subtotals and the grand total sum the summed columns of detail rows.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("小計\\s+1,254,567\\s+500\\n"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("小計\\s+0\\s+1,254,067\\n"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("合計\\s+1,254,567\\s+1,254,567\\n"))));
        QVERIFY(flat.contains(QStringLiteral("-1/1-")));  // page number
        // The Japanese faces are embedded, not substituted.
        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {pdf});
        fonts.waitForFinished(30000);
        const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
        QVERIFY2(list.contains(QStringLiteral("IPAexGothic")) && list.contains(QStringLiteral("IPAexMincho")),
                 qPrintable(list));
        QVERIFY(!list.contains(QRegularExpression(QStringLiteral("\\bno\\s+no\\b"))));  // every font embedded
    }

    // In columns far too narrow for them, the widest amounts still print
    // whole (their font shrinks) and so do dates; a name is condensed and
    // then cut.
    void figuresPrintWholeInNarrowColumns() {
        Document doc;
        doc.name = QStringLiteral("R_TEST");
        doc.title = QStringLiteral("試算表");
        Table& t = doc.table;
        t.columns = {{QStringLiteral("日付"), 0.6},
                     {QStringLiteral("科目"), 0.6},
                     {QStringLiteral("借方"), 0.7, Align::Right},
                     {QStringLiteral("貸方"), 0.7, Align::Right},
                     {QStringLiteral("摘要"), 20.0}};
        const Currency widest = Currency::fromRaw(9999999999999999);
        t.addRow(Row::detail({"2010/04/01", "長い勘定科目の名前です", widest, -widest, "x"}));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QString error;
        QVERIFY2(writePdf(doc, pdf, &error), qPrintable(error));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("2010/04/01")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("[^-]999,999,999,999\\.9999"))), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("-999,999,999,999.9999")), qPrintable(text));
        // The ellipsis reads back as "..." after NFKC.
        QVERIFY2(text.contains(QStringLiteral("...")) && !text.contains(QStringLiteral("名前です")), qPrintable(text));
    }

    void pagesBreakByGroupAndRepeatHeadings_data() {
        QTest::addColumn<bool>("breakByGroup");
        QTest::addColumn<int>("rowsInFirstGroup");
        QTest::newRow("one long group") << false << 100;
        QTest::newRow("break per group") << true << 5;
        QTest::newRow("break per group, long first group") << true << 60;
    }
    void pagesBreakByGroupAndRepeatHeadings() {
        QFETCH(bool, breakByGroup);
        QFETCH(int, rowsInFirstGroup);
        Document doc;
        doc.title = QStringLiteral("勘定科目一覧表");
        doc.orientation = Orientation::Landscape;
        doc.table.columns = {{QStringLiteral("コード")}, {QStringLiteral("名称"), 4.0}};
        doc.table.pageBreakBetweenGroups = breakByGroup;
        doc.table.addGroup(QStringLiteral("資産"));
        for (int i = 0; i < rowsInFirstGroup; ++i) {
            doc.table.addRow(Row::detail({QString::number(100 + i), QStringLiteral("科目%1").arg(i)}));
        }
        doc.table.addGroup(QStringLiteral("負債"));
        doc.table.addRow(Row::detail({"300", "買掛金"}));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY(writePdf(doc, pdf));
        const int pages = pdfPages(pdf);
        QCOMPARE(pages, pageCount(doc));
        QVERIFY(pages >= 2);
        const QString last = pdfText(pdf, pages);
        QVERIFY(squeezed(last).contains(QStringLiteral("-%1/%1-").arg(pages)));
        QVERIFY(last.contains(QStringLiteral("買掛金")));
        // Every page repeats the title and the column captions.
        QVERIFY(squeezed(last).contains(QStringLiteral("勘定科目一覧表")));
        QVERIFY(last.contains(QStringLiteral("名称")));
        if (breakByGroup) {
            // The second group starts a page of its own.
            QVERIFY(last.contains(QStringLiteral("負債")));
            QVERIFY(!last.contains(QRegularExpression(QStringLiteral("科目\\d"))));
        }
        if (rowsInFirstGroup > 40) {
            // A group that runs over a page break repeats its heading.
            QVERIFY(pdfText(pdf, 2).contains(QStringLiteral("資産(続き)")));
        }
    }

    // The text layer holds the characters drawn (a glyph several characters
    // share reads back as the one in the document, not a radical or a
    // look-alike), long texts are condensed and bold ones emboldened, the
    // embedded faces draw without errors; a character the faces lack still
    // gives a complete file.
    void textLayerAndFaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("exact");  // else compared after NFKC
        QTest::newRow("shared glyphs") << QStringLiteral("青葉食堂")
                                       << QStringList{QStringLiteral("青葉食堂"), QStringLiteral("4月度～3月度"),
                                                      QStringLiteral("日付"), QStringLiteral("合計")}
                                       << true;
        QTest::newRow("condensed") << QStringLiteral("株式会社みどり薬局西新宿三丁目店")
                                   << QStringList{QStringLiteral("株式会社みどり薬局西新宿三丁目店")} << true;
        QTest::newRow("not in the faces") << QStringLiteral("現金\u2603")
                                          << QStringList{QStringLiteral("日付"), QStringLiteral("合計")} << false;
    }
    void textLayerAndFaces() {
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        QFETCH(bool, exact);
        Document doc;
        doc.title = QStringLiteral("補助元帳");
        doc.period = QStringLiteral("4月度～3月度");
        doc.table.columns = {{QStringLiteral("日付"), 1.0}, {QStringLiteral("相手先"), 0.7},
                             {QStringLiteral("金額"), 1.0, Align::Right, true}};
        doc.table.captionColumn = 1;
        doc.table.totalCaption = QStringLiteral("合計");
        doc.table.addRow(Row::detail({QStringLiteral("09.04.01"), name, yen(113404)}));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY(writePdf(doc, pdf));
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        QString text = squeezed(QString::fromUtf8(p.readAllStandardOutput()));
        if (!exact) text = text.normalized(QString::NormalizationForm_KC);
        for (const QString& e : expected) QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" in ") + text));
        QVERIFY(text.contains(QStringLiteral("113,404")));
        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), pdf,
                                                 dir.filePath(QStringLiteral("page"))});
        QVERIFY(render.waitForFinished(30000));
        QCOMPARE(render.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(render.readAllStandardError()), QString());
    }

    // The font files are shared by every PDF of the process, the glyphs each
    // one embeds are its own: a PDF comes out byte for byte the same whatever
    // was written before it, and one written after carries its own characters.
    void pdfIndependentOfThoseBefore() {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("1.pdf")), other = dir.filePath(QStringLiteral("2.pdf")),
                      again = dir.filePath(QStringLiteral("3.pdf"));
        Document doc = ledgerDocument();
        Document different;
        different.title = QStringLiteral("補助元帳");
        different.companyName = QStringLiteral("みどり薬局西新宿三丁目店");
        different.table.columns = {{QStringLiteral("摘要"), 1.0}};
        different.table.addRow(Row::detail({QStringLiteral("電気料金　振替")}));
        QVERIFY(writePdf(doc, first));
        QVERIFY(writePdf(different, other));
        QVERIFY(writePdf(doc, again));
        QFile a(first), b(again);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.size() > 0);
        QVERIFY(a.readAll() == b.readAll());
        const QString text = squeezed(pdfText(other));
        for (const QString& e : {QStringLiteral("補助元帳"), QStringLiteral("みどり薬局西新宿三丁目店"),
                                 QStringLiteral("電気料金振替")})
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" in ") + text));
    }

    // A PDF written on a thread that then ends (a preview writes its PDF on one
    // per press) leaves no font files of that thread behind: only the GUI
    // thread and the drawing threads keep theirs.
    void fontsOfThreadsThatEndAreFreed() {
        QTemporaryDir dir;
        const Document doc = ledgerDocument();
        // The fonts made known on the GUI thread first, as the preview does.
        QVERIFY(writePdf(doc, dir.filePath(QStringLiteral("gui.pdf"))));
        const int kept = PdfFile::drawingThreads() + 1;
        for (int i = 0; i < kept + 2; ++i) {
            bool written = false;
            platform::threads::Thread thread(
                [&] { written = writePdf(doc, dir.filePath(QStringLiteral("%1.pdf").arg(i))); });
            QVERIFY(thread.started());
            thread.join();
            QVERIFY(written);
        }
        QVERIFY2(PdfFile::threadsHoldingFonts() <= kept,
                 qPrintable(QString::number(PdfFile::threadsHoldingFonts())));
    }

    // The pages of a long document are drawn on several threads and written
    // in order: the file is the same every time, and a glyph that two
    // characters share ('~' and '∼' are one glyph of the face) reads as
    // the character drawn with it first, on the first page.
    void pagesDrawnApartComeOutInOrder() {
        Document doc;
        doc.title = QStringLiteral("補助元帳");
        doc.table.columns = {{QStringLiteral("摘要"), 1.0}};
        doc.table.addRow(Row::detail({QStringLiteral("A~1")}));
        for (int i = 0; i < 600; ++i) doc.table.addRow(Row::detail({QStringLiteral("B\u223C%1").arg(i)}));
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("1.pdf")), again = dir.filePath(QStringLiteral("2.pdf"));
        QVERIFY(writePdf(doc, first));
        QVERIFY(writePdf(doc, again));
        QFile a(first), b(again);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.readAll() == b.readAll());
        const int pages = pdfPages(first);
        QVERIFY(pages >= 10);
        QVERIFY(squeezed(pdfText(first, 1)).contains(QStringLiteral("A~1")));
        const QString last = squeezed(pdfText(first, pages));
        QVERIFY2(last.contains(QStringLiteral("B~599")) && last.contains(QStringLiteral("-%1/%1-").arg(pages)),
                 qPrintable(last));
    }

    // The numbers of a page's content: two decimals at most, halves rounded
    // away from zero as the binary value falls, no trailing zeros, no sign
    // on a number that rounds to zero; each read the same when it comes again
    // (the writer remembers the numbers formatted last).
    void contentNumbersRoundAsWritten_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("half up") << 0.125 << QByteArray("0.13");
        QTest::newRow("half up, negative") << -0.125 << QByteArray("-0.13");
        QTest::newRow("just under a half") << 0.285 << QByteArray("0.28");  // 28.499999…
        QTest::newRow("just under a whole") << 1.005 << QByteArray("1");
        QTest::newRow("one decimal") << 1234.5 << QByteArray("1234.5");
        QTest::newRow("tiny negative") << -0.004 << QByteArray("0");
        QTest::newRow("negative zero") << -0.0 << QByteArray("0");
        QTest::newRow("large") << 50000000000000.0 << QByteArray("50000000000000");
        QTest::newRow("large with cents") << -12345678901.01 << QByteArray("-12345678901.01");
    }
    void contentNumbersRoundAsWritten() {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QBuffer out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        {
            PdfFile pdf(out, 72, {});
            pdf.newPage(QSizeF(595, 842));
            pdf.line(QPointF(value, 7), QPointF(value, value), 3, Qt::black);
            pdf.line(QPointF(value, 7), QPointF(value, value), 3, Qt::black);
            QVERIFY(pdf.finish());
        }
        const QByteArray file = out.data();
        const qsizetype from = file.indexOf("stream\n") + 7;
        const qsizetype to = file.indexOf("\nendstream", from);
        QVERIFY(from > 6 && to > from);
        QByteArray zlib(4, '\0');
        zlib[1] = char(0x10);  // room for the content (about 100 bytes); qUncompress wants a size in front
        const QByteArray content = qUncompress(zlib + file.mid(from, to - from));
        const QByteArray line = text + ' ' + "7 m " + text + ' ' + text + " l S\n";
        QVERIFY2(content.count(line) == 2, content.constData());
    }

    // The glyphs of the texts are kept and reused by their place in a small
    // table: far more distinct texts than places, each drawn twice after many
    // others took its place, all read back as drawn.
    void textsOutnumberingTheKeptGlyphsReadBack() {
        Document doc;
        doc.title = QStringLiteral("摘要一覧");
        doc.table.columns = {{QStringLiteral("摘要"), 1.0}};
        constexpr int kTexts = 9000;
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < kTexts; ++i) doc.table.addRow(Row::detail({QStringLiteral("売上%1号").arg(i)}));
        }
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        QVERIFY(writePdf(doc, pdf));
        const QString text = pdfText(pdf);
        QHash<QString, int> seen;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QString t = line.trimmed();
            if (t.startsWith(QStringLiteral("売上"))) ++seen[t];
        }
        QCOMPARE(seen.size(), kTexts);
        for (int i = 0; i < kTexts; ++i) QCOMPARE(seen.value(QStringLiteral("売上%1号").arg(i)), 2);
    }

    void pdfWrittenWhileBuilt();
    void pdfWhileBuiltFailsOrFallsBack();
    void aFileThatStopsTakingBytesFailsThePdf();
    void pagedReportKeepsThePagesOfTheWholeDocument();
    void pagedReportWritesItsPdfFromItsSource();
};

namespace {

// Fills a document as a book's builder does: header, orientation and columns
// first, then groups and rows, a form page at the end. `extra` goes into the
// last row's text.
bool buildBook(Document& doc, const QString& extra = QString()) {
    doc.title = QStringLiteral("総勘定元帳");
    doc.orientation = Orientation::Landscape;
    doc.companyName = QStringLiteral("株式会社日本商事");
    doc.period = QStringLiteral("2009年 4月度 ～ 2010年 3月度");
    doc.headerItems.push_back({QStringLiteral("伝票番号"), QStringLiteral("1 ～ 90")});
    doc.table.columns = {{QStringLiteral("日付"), 1.0},
                         {QStringLiteral("摘要"), 3.0},
                         {QStringLiteral("借方"), 1.5, Align::Right, true},
                         {QStringLiteral("貸方"), 1.5, Align::Right, true}};
    doc.table.captionColumn = 1;
    doc.table.subtotalCaption = QStringLiteral("小計");
    doc.table.totalCaption = QStringLiteral("合計");
    for (int g = 0; g < 3; ++g) {
        doc.table.addGroup(QStringLiteral("科目%1").arg(g));
        // The first group runs over two page breaks; no row is kept meanwhile
        // when the document streams.
        for (int i = 0; i < (g == 0 ? 50 : 3); ++i)
            doc.table.addRow(Row::detail({QStringLiteral("04.%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                                          QStringLiteral("売上%1").arg(i), yen(1000 * (i + 1)), Cell()}));
    }
    doc.table.addRow(Row::detail({QString(), QStringLiteral("雑費") + extra, Cell(), yen(77)}));
    FormPage form;
    form.texts.push_back({QRectF(20, 60, 100, 8), QStringLiteral("備考欄")});
    doc.formPages.push_back(form);
    return true;
}

QString pdfTextAll(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// A PDF written while its document is built has the pages, footers and text
// of the whole document written afterwards; the rows pass through without
// being kept.
void TestReportPaint::pdfWrittenWhileBuilt() {
    QTemporaryDir dir;
    const QString streamed = dir.filePath(QStringLiteral("s.pdf")),
                  whole = dir.filePath(QStringLiteral("w.pdf"));
    Document doc;
    int groupsKept = -1;
    QVERIFY(writePdfWhileBuilding(
        doc,
        [&](Document& d) {
            const bool ok = buildBook(d);
            groupsKept = int(d.table.groups.size());
            return ok;
        },
        streamed));
    QCOMPARE(groupsKept, 0);
    Document built;
    QVERIFY(buildBook(built));
    QVERIFY(writePdf(built, whole));
    const int pages = pdfPages(streamed);
    QCOMPARE(pages, pageCount(built));
    QVERIFY(pages >= 4);  // three table pages and the form
    for (int i = 1; i <= pages; ++i)
        QVERIFY2(squeezed(pdfText(streamed, i)).contains(QStringLiteral("-%1/%2-").arg(i).arg(pages)),
                 qPrintable(pdfText(streamed, i)));
    const QString text = pdfTextAll(streamed);
    QCOMPARE(text, pdfTextAll(whole));
    QVERIFY(squeezed(pdfText(streamed)).contains(QStringLiteral("科目0(続き)")));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("合計\\s+1,287,000\\s+77\\n"))));
}

// A failing build leaves no file and says so; a character the faces lack
// builds the document once more, whole, for the fallback writer.
void TestReportPaint::pdfWhileBuiltFailsOrFallsBack() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    Document doc;
    bool buildFailed = false;
    QVERIFY(!writePdfWhileBuilding(
        doc, [](Document& d) { return !buildBook(d); }, pdf, nullptr, &buildFailed));
    QVERIFY(buildFailed);
    QVERIFY(!QFile::exists(pdf));
    // The same when the build fails after megabytes of pages were written.
    QVERIFY(!writePdfWhileBuilding(
        doc,
        [](Document& d) {
            d.table.columns = {{QStringLiteral("摘要"), 1.0},
                               {QStringLiteral("金額"), 0.5, Align::Right, true}};
            for (int i = 0; i < 20000; ++i)
                d.table.addRow(Row::detail({QStringLiteral("行%1").arg(i), yen(i)}));
            return false;
        },
        pdf, nullptr, &buildFailed));
    QVERIFY(buildFailed);
    QVERIFY(!QFile::exists(pdf));

    int builds = 0;
    Document again;
    QVERIFY(writePdfWhileBuilding(
        again,
        [&](Document& d) {
            ++builds;
            return buildBook(d, QStringLiteral("\U0001F600"));
        },
        pdf, nullptr, &buildFailed));
    QVERIFY(!buildFailed);
    QCOMPARE(builds, 2);
    const int pages = pdfPages(pdf);
    QVERIFY(pages >= 4);
    QVERIFY(squeezed(pdfText(pdf, pages)).contains(QStringLiteral("-%1/%1-").arg(pages)));
}

namespace {

// Takes so many bytes, then refuses every write.
class FillingDevice : public QIODevice {
public:
    explicit FillingDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
    qint64 taken = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        if (taken + size > room_) return -1;
        taken += size;
        return size;
    }

private:
    const qint64 room_;
};

}  // namespace

// A file that stops taking bytes fails the PDF, whether it stops before the
// end (the bytes are then written by a thread of their own) or at the end.
void TestReportPaint::aFileThatStopsTakingBytesFailsThePdf() {
    const auto write = [](FillingDevice& out) {
        PdfFile pdf(out, 72, {});
        quint32 r = 1;  // scattered rectangles: their contents hardly compress
        const auto next = [&r](int below) { return int((r = r * 1664525u + 1013904223u) >> 16) % below; };
        for (int page = 0; page < 500; ++page) {
            pdf.newPage(QSizeF(595, 842));
            for (int i = 0; i < 400; ++i)
                pdf.fillRect(QRectF(next(500), next(800), next(9), next(9)), Qt::black);
        }
        return pdf.finish();
    };
    FillingDevice roomy(qint64(1) << 30);
    QVERIFY(write(roomy));
    QVERIFY2(roomy.taken > 1024 * 1024, qPrintable(QStringLiteral("%1 bytes: too few for the writing thread "
                                                                  "to take part")
                                                       .arg(roomy.taken)));
    for (const qint64 room : {qint64(1024), roomy.taken / 2, roomy.taken - 1}) {
        FillingDevice full(room);
        QVERIFY2(!write(full), qPrintable(QString::number(room)));
    }
}


// A report kept page by page has the pages of the whole document: each page's
// lines read back as they were cut (headings, continued headings, sums, blank
// and amount cells), drawn alone on any device, and written as the same PDF,
// also through the fallback writer; the rows are never kept by the document.
void TestReportPaint::pagedReportKeepsThePagesOfTheWholeDocument() {
    QTemporaryDir dir;
    int groupsKept = -1;
    const auto report = PagedReport::build(Document(), [&](Document& d) {
        const bool ok = buildBook(d);
        groupsKept = int(d.table.groups.size());
        return ok;
    });
    QVERIFY(report);
    QCOMPARE(groupsKept, 0);
    Document built;
    QVERIFY(buildBook(built));
    const int pages = pageCount(built);
    QCOMPARE(report->pageCount(), pages);
    QCOMPARE(report->rowCount(), qint64(built.table.rowCount()));
    QVERIFY(report->head().table.groups.empty());

    const std::vector<Row> first = report->tableRows(0), second = report->tableRows(1);
    QVERIFY(!first.empty() && !second.empty());
    QCOMPARE(first.front().kind, RowKind::Heading);
    QCOMPARE(first.front().text, QStringLiteral("科目0"));
    QCOMPARE(second.front().text, QStringLiteral("科目0（続き）"));
    const Row& row = first[1];
    QCOMPARE(row.kind, RowKind::Detail);
    QCOMPARE(row.cells.size(), size_t(4));
    QCOMPARE(row.cells[1].text(), QStringLiteral("売上0"));
    QVERIFY(row.cells[2].isAmount() && row.cells[2].amount() == yen(1000));
    QVERIFY(row.cells[3].isBlank());
    QVERIFY(report->tableRows(pages - 1).empty());  // the form page

    QImage image(210, 297, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int i = 0; i < pages; ++i) {
        QPainter painter(&image);
        QVERIFY(report->paintPage(i, painter, image));
    }
    QPainter painter(&image);
    QVERIFY(!report->paintPage(pages, painter, image));
    painter.end();

    const QString paged = dir.filePath(QStringLiteral("p.pdf")), whole = dir.filePath(QStringLiteral("w.pdf"));
    QVERIFY(report->writePdf(paged));
    QVERIFY(writePdf(built, whole));
    QCOMPARE(pdfPages(paged), pages);
    QCOMPARE(pdfTextAll(paged), pdfTextAll(whole));

    // A character the faces lack: the pages through the fallback writer.
    const auto odd = PagedReport::build(Document(), [](Document& d) { return buildBook(d, QStringLiteral("\U0001F600")); });
    QVERIFY(odd);
    const QString fallback = dir.filePath(QStringLiteral("f.pdf"));
    QVERIFY(odd->writePdf(fallback));
    QCOMPARE(pdfPages(fallback), pages);
    QVERIFY(squeezed(pdfText(fallback, pages)).contains(QStringLiteral("-%1/%1-").arg(pages)));

    // A failing build keeps nothing and says so.
    bool buildFailed = false;
    QVERIFY(!PagedReport::build(Document(), [](Document& d) { return !buildBook(d); }, nullptr, &buildFailed));
    QVERIFY(buildFailed);
}

// A report with a source writes its PDF from one read of the source while
// the source is unchanged, and from its kept pages when the source changed
// or cannot be read: the same pages every time.
void TestReportPaint::pagedReportWritesItsPdfFromItsSource() {
    QTemporaryDir dir;
    Document built;
    QVERIFY(buildBook(built));
    const QString whole = dir.filePath(QStringLiteral("w.pdf"));
    QVERIFY(writePdf(built, whole));
    struct Case {
        const char* name;
        bool unchanged, sourceFails;
        int reads;  // of the source by the PDF
    };
    for (const Case& c : {Case{"unchanged", true, false, 1}, Case{"changed", false, false, 0},
                          Case{"unreadable", true, true, 1}}) {
        const auto report = PagedReport::build(Document(), [](Document& d) { return buildBook(d); });
        QVERIFY(report);
        int reads = 0;
        report->setSource(
            [&](Document& d) {
                ++reads;
                // A failing source has added part of its rows when it fails.
                if (c.sourceFails) return buildBook(d) && false;
                return buildBook(d);
            },
            [&] { return c.unchanged; });
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(c.name)));
        QVERIFY2(report->writePdf(pdf), c.name);
        QCOMPARE(reads, c.reads);
        QCOMPARE(pdfTextAll(pdf), pdfTextAll(whole));
    }
}

QTEST_MAIN(TestReportPaint)
#include "tst_reportpaint.moc"
