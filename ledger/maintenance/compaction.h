#pragma once
// Compaction of the program's database file in place, without ever losing
// it: a compacted copy "bak_" + DB_NAME is written beside the file
// (VACUUM INTO), checked (PRAGMA quick_check) and then renamed over the
// file, which replaces it atomically. The program's connection is closed
// only for the rename and opened again through the data source on every
// path, failure included. The copy takes the file's mode and owner before it replaces it.
// A copy or its journal left by a compaction that was killed is removed at
// the next start (RemoveCompactionLeftovers) and before every compaction.

#include <QString>
#include <functional>

#include "ledger/core/context.h"

// What a caller may watch of a compaction: step(name) is called before each
// step ("copy", "mode", "rename", "reopen"); returning false fails "rename"
// (the others ignore it). Empty: nothing watched.
struct CompactionOptions {
    std::function<bool(const QString& step)> step;
};

// Compacts the database of ctx.cn, which is the program's connection (the
// one kernel/kaikeidb.h opens): it is closed for the rename and opened again,
// so the caller takes a fresh context afterwards. Done when compacted (the
// caller shows its own closing message); otherwise no value and a warning:
//   "DBの圧縮中にエラーが発生しました(CompactDB)。" the copy could not be
//     written or failed its check (the file untouched, the connection open);
//   "ファイル名の変更中にエラーが発生しました(RenameFile)。" the copy could
//     not replace the file (the file untouched, the connection reopened).
// No copy is left behind in either case.
Result<Done> CompactKaikeiDatabase(const LedgerContext& ctx, const CompactionOptions& options = {});

// Removes the compacted copy "bak_" + the file's name beside file and its
// journal files, when a killed compaction left them (a folder at that name
// stays). True when none is left.
bool RemoveCompactionLeftovers(const QString& file);

// Waits until the replaced files handed to the closing thread are closed.
// A process about to fork calls it: a fork while that thread holds a lock
// (SQLite's, the allocator's) leaves the child waiting for it for ever.
void WaitForClosedDatabases();
