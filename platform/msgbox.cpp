/*
 * MsgBox::show routes each message request: a responder installed by setResponder answers it as
 * given; otherwise the program title, when one is set, replaces the request's title, and the
 * request goes to the dialog set by setDialog, or, with none, is printed to standard error.
 * isRunning reports whether a dialog call is still waiting. ScriptedMsgBox installs a responder
 * for its lifetime that records every request and returns scripted answers in order.
 */
#include "platform/msgbox.h"

#include <cstdio>

namespace platform {

namespace {

MsgBox::Responder& responder() {
    static MsgBox::Responder r;
    return r;
}

// The answer of the first button of each button set, such as vbYes for YesNo.
int firstButton(MsgButtons b) {
    switch (b) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
        return vbOK;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        return vbYes;
    case MsgButtons::RetryCancel:
        return vbRetry;
    case MsgButtons::AbortRetryIgnore:
        return vbAbort;
    }
    return vbOK;
}

MsgBox::Responder& dialog() {
    static MsgBox::Responder d;
    return d;
}

// No dialog to show the message in: tell it on standard error and answer as
// a box closed without a choice.
int unshown(const MsgRequest& rq) {
    std::fprintf(stderr, "%s: %s\n", rq.title.toLocal8Bit().constData(), rq.text.toLocal8Bit().constData());
    switch (rq.buttons) {
    case MsgButtons::OkCancel:
    case MsgButtons::RetryCancel:
    case MsgButtons::YesNoCancel:
        return vbCancel;
    case MsgButtons::YesNo:
        return vbNo;
    default:
        return firstButton(rq.buttons);
    }
}

std::function<QString()>& programTitle() {
    static std::function<QString()> title;
    return title;
}

// Real dialogs waiting for their answer.
int& running() {
    static int count = 0;
    return count;
}

}  // namespace

int MsgBox::show(const MsgRequest& request) {
    // A responder bypasses both the title replacement and the running count.
    if (responder()) return responder()(request);
    MsgRequest shown = request;
    if (programTitle()) shown.title = programTitle()();
    if (!dialog()) return unshown(shown);
    // The count brackets the call, so isRunning is true while a dialog waits, and stays true
    // through nested dialogs.
    ++running();
    const int answer = dialog()(shown);
    --running();
    return answer;
}

bool MsgBox::isRunning() { return running() > 0; }

int MsgBox::show(const QString& title, const QString& text, MsgIcon icon, MsgButtons buttons, int defaultButton) {
    return show(MsgRequest{title, text, icon, buttons, defaultButton});
}

void MsgBox::setResponder(Responder r) { responder() = std::move(r); }

void MsgBox::setDialog(Responder d) { dialog() = std::move(d); }

void MsgBox::setProgramTitle(std::function<QString()> title) { programTitle() = std::move(title); }

ScriptedMsgBox::ScriptedMsgBox() {
    MsgBox::setResponder([this](const MsgRequest& rq) {
        shown_.push_back(rq);
        // Once the script runs out, each request gets its first button's answer.
        if (!script_.empty()) {
            const int a = script_.front();
            script_.pop_front();
            return a;
        }
        return firstButton(rq.buttons);
    });
}

// This clears whatever responder is installed, so later requests fall back to the dialog.
ScriptedMsgBox::~ScriptedMsgBox() { MsgBox::setResponder({}); }

}  // namespace platform
