// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Workspace.h"

#include "platform/FileIdentity.h"
#include "platform/NativePath.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

namespace Workspace {

namespace {

// While true, openFolder skips the question for a default application and goes straight to
// QDesktopServices.
bool openerStandIn = false;

// The folder opens in the desktop's file manager, when it has one; otherwise `failed` runs.
void openFolder(const QByteArray& folder, const std::function<void()>& failed)
{
    // The check comes first, so without a file manager nothing is handed to QDesktopServices and
    // `failed` runs instead.
    const bool opened = (openerStandIn || hasDefaultApplication(QStringLiteral("inode/directory"))) &&
                        QDesktopServices::openUrl(NativePath::toUrl(folder));
    if (!opened && failed)
        failed();
}

} // namespace

// Blocks the caller while xdg-mime runs, for up to about five seconds. Without the tool the answer
// is no.
bool hasDefaultApplication(const QString& type)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return false;
    QProcess query;
    query.setStandardInputFile(QProcess::nullDevice());
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), type});
    // Also false when the tool could not be started. After kill, the second wait lets the process
    // end before QProcess is destroyed.
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    // A clean exit is not enough: with no default set, xdg-mime prints nothing.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

void setFileOpenerStandIn(bool installed)
{
    openerStandIn = installed;
}

// True means the request was passed on, not that the file was shown.
bool open(const QByteArray& nativePath)
{
    return QDesktopServices::openUrl(NativePath::toUrl(nativePath));
}

// Asks the file manager over D-Bus to select the items, and falls back to opening a folder when
// that fails. An empty list does nothing, and `failed` is not called.
void reveal(const QList<QByteArray>& nativePaths, std::function<void()> failed)
{
    if (nativePaths.isEmpty())
        return;
    QStringList uris;
    // An encoded URL is plain ASCII, so Latin-1 loses nothing.
    for (const QByteArray& path : nativePaths)
        uris.append(QString::fromLatin1(NativePath::toUrl(path).toEncoded()));
    // The fallback opens just one folder, the first item's, even when the items lie in several.
    const QByteArray folder = FileIdentity::folderOf(nativePaths.first());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Reported after the call, as the D-Bus path does.
        QTimer::singleShot(0, [folder, failed] { openFolder(folder, failed); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Asynchronous: starting the file manager through D-Bus activation may take a while.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The watcher has no parent, so it deletes itself once the reply is in. An error, such as no
    // program offering the service, leads to openFolder.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [folder, failed](QDBusPendingCallWatcher* w) {
                         if (w->isError())
                             openFolder(folder, failed);
                         w->deleteLater();
                     });
}

bool email(const QList<QByteArray>& nativePaths)
{
    // xdg-email falls back to a web browser when no mail program is set: that is no mail.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty() ||
        !hasDefaultApplication(QStringLiteral("x-scheme-handler/mailto")))
        return false;
    // Each file gets its own option: two paths make four arguments.
    QStringList arguments;
    for (const QByteArray& path : nativePaths)
        arguments << QStringLiteral("--attach") << QFile::decodeName(path);
    // True says that xdg-email started, not that a message was written or sent.
    return QProcess::startDetached(QStringLiteral("xdg-email"), arguments);
}

} // namespace Workspace
