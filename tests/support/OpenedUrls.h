// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Workspace.h"

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace testsupport {

/// Takes the place of the desktop's opener (xdg-open) for file URLs while it lives, and
/// records what the program asked it to open, in order.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    OpenedUrls()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
        Workspace::setFileOpenerStandIn(true);
    }
    ~OpenedUrls() override
    {
        Workspace::setFileOpenerStandIn(false);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    QList<QUrl> urls;

    Q_INVOKABLE void open(const QUrl& url) { urls.append(url); }

    /// The opened paths as text.
    QStringList paths() const
    {
        QStringList result;
        for (const QUrl& url : urls)
            result.append(url.toLocalFile());
        return result;
    }
};

} // namespace testsupport
