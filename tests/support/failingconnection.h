#pragma once
// A connection that fails on cue, for tests of how a procedure ends when the
// database refuses one of its statements: the Nth statement whose SQL
// contains a given text is interrupted while it runs (SQLITE_INTERRUPT, as a
// step that fails below the code), whether the connection prepared it afresh
// or took it from its cache. Header only; the cue lasts while the object
// lives.
//
//     FailOnCue cue(*ctx.cn, "INSERT INTO T_SIWAKE");   // the first such statement fails
//     QVERIFY(!RegisterDay(ctx, day));
//     QVERIFY(cue.fired());

#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include "platform/connection.h"

namespace testenv {

class FailOnCue {
public:
    // Fails the nth statement (counted from 1) whose SQL contains sqlContains
    // (compared without regard to case); nth 0 fails every one of them.
    FailOnCue(platform::Connection& cn, const QString& sqlContains, int nth = 1)
        : db_(cn.handle()), text_(sqlContains.toUtf8().toUpper()), nth_(nth) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &FailOnCue::onStatement, this);
        sqlite3_progress_handler(db_, 1, &FailOnCue::onStep, this);
    }
    ~FailOnCue() {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    }
    FailOnCue(const FailOnCue&) = delete;
    FailOnCue& operator=(const FailOnCue&) = delete;

    // How many statements matched so far; whether one was made to fail.
    int seen() const { return seen_; }
    bool fired() const { return fired_; }

private:
    static int onStatement(unsigned, void* self, void*, void* x) {
        auto* cue = static_cast<FailOnCue*>(self);
        const char* sql = static_cast<const char*>(x);
        // A trigger's statements are reported as comments ("-- ..."): they run
        // inside the statement that fired them, which keeps its own cue.
        if (!sql || (sql[0] == '-' && sql[1] == '-')) return 0;
        cue->armed_ = false;
        if (QByteArray(sql).toUpper().contains(cue->text_)) {
            ++cue->seen_;
            cue->armed_ = cue->nth_ == 0 || cue->seen_ == cue->nth_;
        }
        return 0;
    }
    static int onStep(void* self) {
        auto* cue = static_cast<FailOnCue*>(self);
        if (!cue->armed_) return 0;
        cue->armed_ = false;
        cue->fired_ = true;
        return 1;
    }

    sqlite3* db_;
    QByteArray text_;
    int nth_;
    int seen_ = 0;
    bool armed_ = false;
    bool fired_ = false;
};

}  // namespace testenv
