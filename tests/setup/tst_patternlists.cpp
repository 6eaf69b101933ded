// The description list and the pattern list print what the editing copies
// hold, edits not yet written back included, in number and account order.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "kernel/globals.h"
#include "kernel/session.h"
#include "ledger/core/context.h"
#include "ledger/setup/patternbook.h"
#include "reports/prepareengine.h"
#include "reports/reportregistry.h"
#include "support/testenv.h"

namespace {

QString pdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// True when every piece occurs in text, each after the one before.
bool inOrder(const QString& text, const QStringList& pieces) {
    // The search restarts just past the previous match, so pieces must appear in order without
    // overlapping. For example, with {"001", "丁摘要"} in "001 丁摘要", 001 is found at 0 and the search
    // resumes at 3; 丁摘要 is then found at 4.
    qsizetype at = 0;
    for (const QString& piece : pieces) {
        at = text.indexOf(piece, at);
        if (at < 0) return false;
        at += piece.size();
    }
    return true;
}

}  // namespace

class TestPatternLists : public QObject {
    Q_OBJECT

    std::unique_ptr<testenv::ShippedDb> db_;

    // The temporary directory and its PDF are removed when this returns, after the text has been
    // read. A failed write gives an empty string, which makes the caller's contains checks fail.
    QString printed(const QString& report) {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
        if (!WriteReportPdf(report, pdf)) return QString();
        return pdfText(pdf);
    }

private slots:
    void initTestCase() {
        testenv::isolate();
        PrepareEngine();
    }
    void init() {
        db_ = testenv::ShippedDb::open();
        QVERIFY(db_);
        // Company 51 is the one the seeded rows below belong to.
        SwitchSession({.cid = QStringLiteral("51")});
        auto& cn = db_->connection();
        QVERIFY(cn.exec("DELETE FROM T_TEKIYO"));
        QVERIFY(cn.exec("DELETE FROM T_SI_PATTERN"));
        QVERIFY(cn.exec("INSERT INTO T_TEKIYO VALUES ('51', '001', '甲摘要'), ('51', '002', '乙摘要')"));
        // The 900 pattern is inserted before the 100 one, so a list printed in insertion order
        // would fail the ordering check.
        QVERIFY(cn.exec("INSERT INTO T_SI_PATTERN VALUES ('51', '900', '100', '丙仕訳', '丙摘要', '1', ''),"
                        " ('51', '100', '900', '甲仕訳', '甲摘要', '1', '')"));
    }
    void cleanup() { db_.reset(); }

    void descriptionList() {
        const auto ctx = CurrentLedgerContext();
        TekiyoList list;
        QVERIFY(list.load(ctx));
        // Deleting 001 frees that number, so the expected print is 丁 at 001, 乙 at 002 and 戊 at
        // 003. The list is printed without saving first, so only the editing copy can supply these
        // rows.
        QVERIFY(list.apply(ctx, EditMode::Delete, "甲摘要", "甲摘要"));
        QVERIFY(list.apply(ctx, EditMode::Register, "丁摘要", QString()));  // takes 001 again
        QVERIFY(list.apply(ctx, EditMode::Register, "戊摘要", QString()));
        const QString text = printed(QStringLiteral("R_TEKIYO"));
        QVERIFY2(text.contains(QStringLiteral("摘要一覧表")), qPrintable(text));
        QVERIFY2(inOrder(text, {"001", "丁摘要", "002", "乙摘要", "003", "戊摘要"}), qPrintable(text));
        // The deleted description must not survive in the print through the stored table.
        QVERIFY(!text.contains(QStringLiteral("甲摘要")));
    }

    void patternList() {
        const auto ctx = CurrentLedgerContext();
        QVERIFY(LoadPatternCopy(ctx));
        // With debit account 500 between 100 and 900, the expected order 甲, 乙, 丙 holds only if the
        // list sorts by account.
        QVERIFY(ApplyPattern(ctx, EditMode::Register, "500", "100", "乙仕訳", "乙摘要"));
        const QString text = printed(QStringLiteral("R_SIWAKE"));
        QVERIFY2(text.contains(QStringLiteral("一括仕訳一覧表")), qPrintable(text));
        QVERIFY2(inOrder(text, {"甲仕訳", "甲摘要", "乙仕訳", "乙摘要", "丙仕訳", "丙摘要"}), qPrintable(text));
    }
};

QTEST_MAIN(TestPatternLists)
#include "tst_patternlists.moc"
