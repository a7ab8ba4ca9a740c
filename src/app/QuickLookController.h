// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/QuickLookWindow.h"
#include "core/FileItem.h"
#include "location/Location.h"
#include "panel/PreviewLink.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <memory>

class FilePanelView;
class RemoteSession;

/// The one preview of the program: it fills the preview window with the selected items of a
/// panel, follows that panel's selection, sends the keys typed in the window back to the
/// panel's table and, for a place whose files are not local (a server), fetches the selected
/// files into the private temporary folder ("TandroPreview") so they can be shown.
class QuickLookController : public QObject, public PreviewLink, public QuickLookDataSource
{
    Q_OBJECT
public:
    /// Made on first use and kept for the rest of the process.
    static QuickLookController& shared();

    /// At most this many selected items of a place whose files are not local are previewed.
    static constexpr int remoteLimit = 20;

    // PreviewLink
    bool isShown() const override;
    FilePanelView* servedPanel() const override;
    void toggle(FilePanelView* panel) override;
    void selectionChanged(FilePanelView* panel) override;
    void close() override;
    void beginControl(FilePanelView* panel) override;

    // QuickLookDataSource
    int numberOfPreviewItems() const override;
    QUrl previewItemAt(int index) const override;
    bool handle(QKeyEvent* event) override;
    QRect sourceFrameOnScreenFor(int index) const override;

    /// The preview window; null until the preview first opens.
    QuickLookWindow* previewPanel() const { return window; }
    /// The files the window shows, in order.
    const QList<QUrl>& urls() const { return items; }
    /// Server files already downloaded, for every panel and session, by their address
    /// (remoteKey): the same path on another server or account is another file.
    const QHash<QString, QUrl>& remoteCache() const { return cache; }
    /// Downloads running now, by address.
    const QSet<QString>& pendingRemote() const { return pending; }
    /// The address a server file is known by here: "sftp://u@h:2222/docs/a.txt".
    static QString remoteKey(const RemoteSession& session, const QString& remotePath);

    /// The previewable files among the first items of a selection in `place`, whose files are
    /// not local: those fetched before; the others start arriving and appear once they are there.
    QList<QUrl> fetchedItems(const QList<FileItemPtr>& selection, const Location& place);
    /// The same for a server session's files.
    QList<QUrl> remoteItems(const QList<FileItemPtr>& selection,
                            const std::shared_ptr<RemoteSession>& session);

private:
    QuickLookController() = default;

    /// Rebuilds the items from the served panel's selection.
    void refreshItems();
    void download(const QString& key, const FileItemPtr& item, const Location& place);
    void downloadFinished(const QString& key, const QUrl& local, bool ok);
    QuickLookWindow* ensureWindow(QWidget* mainWindow);
    void windowClosed();

    QPointer<FilePanelView> panel;
    QList<QUrl> items;
    QHash<QString, QUrl> cache;
    QSet<QString> pending;
    QPointer<QuickLookWindow> window;
};
