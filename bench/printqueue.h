#pragma once
// A print queue of the benchmark's own: a CUPS server started on a socket in
// a temporary folder (nothing of the machine's printing is touched) with one
// raw queue that writes every job to /dev/null, so that a print is timed up
// to the job handed to the queue and the queue costs nothing after it. The
// server runs only when started as root; start() says why it cannot run.
//
// Header only.

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

namespace bench {

class PrintQueue {
public:
    static QString name() { return QStringLiteral("RalvekBench"); }

    ~PrintQueue() {
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(10000)) cupsd_.kill();
        }
    }

    // The server's socket (for CUPS_SERVER), empty before start().
    QString socket() const { return socket_; }

    // Starts the server and adds the queue; empty on success, else why not.
    QString start() {
        if (getuid() != 0) return QStringLiteral("a CUPS server of its own runs only as root");
        if (!QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd"))) return QStringLiteral("cupsd is missing (cups)");
        if (!dir_.isValid()) return QStringLiteral("no temporary folder");
        const QString d = dir_.path();
        for (const char* sub : {"spool", "cache", "tmp", "state"}) QDir(d).mkpath(QLatin1String(sub));
        const QString socket = QDir(d).filePath(QStringLiteral("cups.sock"));
        const bool written =
            write(QDir(d).filePath(QStringLiteral("cups-files.conf")),
                  QStringLiteral("ServerRoot %1\nStateDir %1/state\nCacheDir %1/cache\nRequestRoot %1/spool\n"
                                 "TempDir %1/tmp\nErrorLog %1/error_log\nAccessLog %1/access_log\n"
                                 "PageLog %1/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                 "FileDevice Yes\n")
                      .arg(d)) &&
            write(QDir(d).filePath(QStringLiteral("cupsd.conf")),
                  QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\nPreserveJobFiles No\n"
                                 "PreserveJobHistory No\n<Location />\n  Order allow,deny\n  Allow all\n"
                                 "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                 "  </Limit>\n</Policy>\n")
                      .arg(socket));
        if (!written) return QStringLiteral("the server's configuration cannot be written");
        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        cupsd_.start(QStringLiteral("/usr/sbin/cupsd"),
                     {QStringLiteral("-f"), QStringLiteral("-c"), QDir(d).filePath(QStringLiteral("cupsd.conf")),
                      QStringLiteral("-s"), QDir(d).filePath(QStringLiteral("cups-files.conf"))});
        if (!cupsd_.waitForStarted(10000)) return QStringLiteral("cupsd does not start");
        for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i) QThread::msleep(100);
        if (!QFileInfo::exists(socket)) return QStringLiteral("cupsd does not listen");
        qputenv("CUPS_SERVER", socket.toUtf8());
        QProcess lpadmin;
        lpadmin.setProcessChannelMode(QProcess::MergedChannels);
        lpadmin.start(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name(), QStringLiteral("-v"),
                                                  QStringLiteral("file:///dev/null"), QStringLiteral("-m"),
                                                  QStringLiteral("raw"), QStringLiteral("-E")});
        if (!lpadmin.waitForFinished(30000) || lpadmin.exitCode() != 0)
            return QStringLiteral("the queue cannot be added: ") + QString::fromLocal8Bit(lpadmin.readAll());
        socket_ = socket;
        return QString();
    }

private:
    static bool write(const QString& path, const QString& text) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
    }

    QTemporaryDir dir_;
    QProcess cupsd_;
    QString socket_;
};

}  // namespace bench
