#include "kernel/dberror.h"

QString DbAccessErrorText(const QString& proc) {
    return QStringLiteral("データベースのアクセス中にエラーが発生しました(%1)。").arg(proc);
}

QString DbErrorNumberText(const platform::DbError& error, const QString& proc, const QString& separator) {
    const int number = error.extendedCode ? error.extendedCode : error.code;
    return QString::number(number) + separator + error.message + QLatin1Char('(') + proc + QLatin1Char(')');
}
