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
#include <QStringList>

namespace Workspace {

bool open(const QByteArray& nativePath)
{
    return QDesktopServices::openUrl(NativePath::toUrl(nativePath));
}

void reveal(const QList<QByteArray>& nativePaths)
{
    if (nativePaths.isEmpty())
        return;
    // Encoded URLs are pure ASCII, names with other characters being percent-encoded, so the
    // Latin-1 conversion loses nothing.
    QStringList uris;
    for (const QByteArray& path : nativePaths)
        uris.append(QString::fromLatin1(NativePath::toUrl(path).toEncoded()));
    // Taken from the first item only and kept for both fallbacks: no session bus at all, and a
    // call that ends in an error.
    const QByteArray folder = FileIdentity::folderOf(nativePaths.first());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(NativePath::toUrl(folder));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the list of URIs and then a startup id; both arguments must be sent for the
    // signature to match.
    call << uris << QString();
    // Asynchronous: starting the file manager through D-Bus activation may take a while.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The function returns before the answer comes, so the handler holds its own copy of the
    // folder. The watcher has no parent and must delete itself here.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* w) {
        if (w->isError())
            QDesktopServices::openUrl(NativePath::toUrl(folder));
        w->deleteLater();
    });
}

bool email(const QList<QByteArray>& nativePaths)
{
    QStringList arguments;
    // Each file gets its own --attach. The arguments go to the program as a list, without a shell,
    // so spaces and quotes in names need no escaping. The result tells only whether xdg-email
    // started, not whether a message was composed.
    for (const QByteArray& path : nativePaths)
        arguments << QStringLiteral("--attach") << QFile::decodeName(path);
    return QProcess::startDetached(QStringLiteral("xdg-email"), arguments);
}

} // namespace Workspace
