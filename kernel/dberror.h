#pragma once
// The texts of the program's standard reports of a database failure (the
// screens show them: gui/common/outcomeboxes.h).
//
// Most procedures that reach the database report a failure in a warning box
// titled gstrSoftName: "データベースのアクセス中にエラーが発生しました(<proc>)。".
// A few report an unexpected error in a plain box (no icon, OK button) whose
// text is the error number, a separator, the error's description and the
// procedure's name in parentheses. Plain boxes carry the program's title
// (gstrSoftName) like every other box.

#include <QString>

#include "platform/connection.h"

// "データベースのアクセス中にエラーが発生しました(" + proc + ")。"
QString DbAccessErrorText(const QString& proc);

// The error number (the extended result code when there is one), the
// separator, the description and "(" + proc + ")".
QString DbErrorNumberText(const platform::DbError& error, const QString& proc,
                          const QString& separator = QStringLiteral("\r\n"));

// Whether a failure is the engine's refusal to begin a write while another
// connection (another program on the same file) holds the database's write
// lock beyond the connection's busy wait.
bool IsWriterBusy(const platform::DbError& error);

// What an operation refused for that says, naming what was stopped (its
// caption, e.g. "DBの最適化"): another program is writing, try again once it
// has finished.
QString WriterBusyText(const QString& stopped);
