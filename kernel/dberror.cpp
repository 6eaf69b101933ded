/*
 * Builds the texts of the standard database failure reports and recognises the engine's write-lock
 * refusal from its primary result code; nothing here shows a box.
 */
#include "kernel/dberror.h"

#include <sqlite3.h>

QString DbAccessErrorText(const QString& proc) {
    return QStringLiteral("データベースのアクセス中にエラーが発生しました(%1)。").arg(proc);
}

QString DbErrorNumberText(const platform::DbError& error, const QString& proc, const QString& separator) {
    // A nonzero extended result code is preferred; a zero one falls back to the primary code.
    const int number = error.extendedCode ? error.extendedCode : error.code;
    return QString::number(number) + separator + error.message + QLatin1Char('(') + proc + QLatin1Char(')');
}

bool IsWriterBusy(const platform::DbError& error) {
    return error.code == SQLITE_BUSY;
}

QString WriterBusyText(const QString& stopped) {
    return QStringLiteral(
               "他のプログラムがデータベースに書き込み中のため、%1を中止しました。\n"
               "書き込みが終わってから、もう一度実行して下さい。")
        .arg(stopped);
}
