// SPDX-License-Identifier: GPL-3.0-or-later
// Mounted volumes in a panel: Unmount and Eject in the row menu of a volume's row (the
// computer view, or GVfs's folder of network shares) and of a panel showing a volume's
// folder, carried out by the desktop's mount service.
#include "panel/FilePanelView.h"

#include "core/Localization.h"
#include "panel/PanelTableView.h"
#include "platform/NativePath.h"
#include "platform/Prompt.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QMenu>
#include <QPointer>

namespace {

// The folder a share or a volume is mounted at, when `path` is that folder.
bool isVolumeRoot(const QString& path)
{
    if (path == QLatin1String("/"))
        return false;
    if (const std::optional<Volumes::NamedMount> share = Volumes::namedMount(path);
        share && share->root == path)
        return true;
    // From the mount table alone: asking a dead network mount for its size would hang here.
    const std::optional<Volume> holder = Volumes::holding(path);
    return holder && holder->mountPoint == path;
}

// What a volume goes by: a share's title, else the volume's label or folder name.
QString volumeName(const QString& root)
{
    if (const std::optional<Volumes::NamedMount> share = Volumes::namedMount(root))
        return share->title;
    const std::optional<Volume> holder = Volumes::holding(root);
    return holder ? holder->name : QDir(root).dirName();
}

} // namespace

std::optional<QString> FilePanelView::selectedVolume() const
{
    if (!here->capabilities().localFiles)
        return std::nullopt;
    const QList<FileItemPtr> selection = selectedItems();
    if (selection.size() != 1)
        return std::nullopt;
    const QString path = QDir::cleanPath(selection.first()->path());
    if (!isVolumeRoot(path) || !Volumes::removal(path).canUnmount)
        return std::nullopt;
    return path;
}

std::optional<QString> FilePanelView::shownVolume() const
{
    if (currentPath().isEmpty())
        return std::nullopt;
    const QString path = QDir::cleanPath(NativePath::display(currentPath()));
    QString root;
    if (const std::optional<Volumes::NamedMount> share = Volumes::namedMount(path))
        root = share->root;
    else if (const std::optional<Volume> holder = Volumes::holding(path);
             holder && holder->mountPoint != u"/")
        root = holder->mountPoint;
    if (root.isEmpty() || !Volumes::removal(root).canUnmount)
        return std::nullopt;
    return root;
}

std::optional<FilePanelView::RemovableVolume> FilePanelView::removableVolume() const
{
    if (const std::optional<QString> selected = selectedVolume())
        return RemovableVolume{*selected, selectedItems().first()->name, true};
    if (const std::optional<QString> shown = shownVolume())
        return RemovableVolume{*shown, volumeName(*shown), false};
    return std::nullopt;
}

void FilePanelView::unmountSelected(bool eject)
{
    const std::optional<RemovableVolume> removable = removableVolume();
    if (busyCount() > 0 || !removable)
        return;
    const std::optional<QString> volume = removable->root;
    const QString name = removable->name;
    const QString folder = QDir::cleanPath(NativePath::display(currentPath()));
    const bool shown = !currentPath().isEmpty() && (folder == *volume || folder.startsWith(*volume + u'/'));
    QPointer<FilePanelView> self(this);
    Volumes::unmount(*volume, eject, this, [self, name, eject, shown](const std::optional<QString>& failure) {
        if (!self)
            return;
        if (failure) {
            Prompt::instance().alert(self->window(),
                                     Prompt::Message::notice(Prompt::Style::warning,
                                                             eject ? L(u"„%@“ nelze vysunout", name)
                                                                   : L(u"„%@“ nelze odpojit", name),
                                                             *failure));
            return;
        }
        // The folder shown has gone with its volume: the volumes are where to go on from.
        // Otherwise what the volume's row shows now (the computer view would follow the mount
        // table anyway).
        if (shown)
            self->showComputer();
        else
            self->reloadInPlace();
    });
}
