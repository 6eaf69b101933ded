/*
 * Holds one chooser function for the whole program and forwards ChooseFolder to it. It also builds
 * the file patterns the screens pass. The chooser lives in a function-local static, created on
 * first use.
 */
#include "gui/common/folderchooser.h"

#include <QStringList>

namespace {

FolderChooserFunction& installedChooser() {
    static FolderChooserFunction chooser;
    return chooser;
}

}  // namespace

FileListPattern BackupFilePattern() {
    QStringList names;
    // i = 1 gives "T_001.txt" and i = 23 gives "T_023.txt"; the names are joined with ';'.
    for (int i = 1; i <= 23; ++i) names << QStringLiteral("T_%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    return {names.join(QLatin1Char(';')), QStringLiteral("*.txt")};
}

FileListPattern CsvFilePattern() {
    return {QStringLiteral("*.csv"), QStringLiteral("*.csv")};
}

FileListPattern JournalImportPattern(const QString& cid, const QString& monthLabel) {
    const QString tail = monthLabel.isEmpty() ? QStringLiteral("_00.CSV")
                                              : QStringLiteral("_") + monthLabel + QStringLiteral(".CSV");
    // For cid "01" and label "04", this gives "Data01_04.CSV;Kaisha01_04.CSV".
    return {QStringLiteral("Data") + cid + tail + QStringLiteral(";Kaisha") + cid + tail,
            QStringLiteral("*.csv")};
}

FolderChoice ChooseFolder(QWidget* owner, const FileListPattern& pattern) {
    // A default FolderChoice has ok false, which reads as a cancel.
    if (!installedChooser()) return {};
    return installedChooser()(owner, pattern);
}

void SetFolderChooser(FolderChooserFunction chooser) {
    installedChooser() = std::move(chooser);
}
