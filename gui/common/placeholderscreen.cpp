/*
 * Builds a bare screen with a caption label above a back button, which is wired to unload. On load
 * the screen centres itself, retitles itself from the session and marks itself loaded.
 */
#include "gui/common/placeholderscreen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "kernel/session.h"
#include "kernel/globals.h"

PlaceholderScreen::PlaceholderScreen(const QString& name, const QString& caption, QWidget* parent)
    : platform::Form(parent), caption_(caption) {
    setObjectName(name);
    setWindowTitle(caption);
    lblTitle = new QLabel(caption, this);
    cmdBack = new QPushButton(QStringLiteral("もどる(X)"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addStretch();
    layout->addWidget(cmdBack, 0, Qt::AlignRight);
    resize(480, 240);
    connect(cmdBack, &QPushButton::clicked, this, &PlaceholderScreen::unload);
}

void PlaceholderScreen::Form_Load() {
    centre();
    // The plain caption set in the constructor is replaced here by one that adds the session's
    // company name and nendo.
    setWindowTitle(caption(caption_, TheSession().companyName(), TheSession().nendo()));
    setLoaded(true);
}
