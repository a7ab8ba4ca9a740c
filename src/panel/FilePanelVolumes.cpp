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
    if (isRemote())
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
    if (isRemote() || computerView)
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

void FilePanelView::addVolumeMenuItems()
{
    QAction* separator = rowContextMenu->addSeparator();
    QAction* unmount = rowContextMenu->addAction(L(u"Odpojit"));
    unmount->setObjectName(QStringLiteral("unmountVolume"));
    connect(unmount, &QAction::triggered, this, [this] { unmountSelected(false); });
    QAction* eject = rowContextMenu->addAction(L(u"Vysunout"));
    eject->setObjectName(QStringLiteral("ejectVolume"));
    connect(eject, &QAction::triggered, this, [this] { unmountSelected(true); });
    // Shown for a volume's row, else for the volume the panel shows, named then; decided
    // after the command entries are.
    connect(rowContextMenu, &QMenu::aboutToShow, this, [this, separator, unmount, eject] {
        std::optional<QString> volume;
        QString named;
        if (busyLevel == 0) {
            volume = selectedVolume();
            if (!volume && (volume = shownVolume()))
                named = u' ' + quotedName(volumeName(*volume)).replace(u'&', QStringLiteral("&&"));
        }
        const bool ejectable = volume && Volumes::removal(*volume).canEject;
        for (QAction* item : {unmount, eject}) {
            // The title with its mnemonic, as the menu got it.
            if (!item->property("menuTitle").isValid())
                item->setProperty("menuTitle", item->text());
            item->setText(item->property("menuTitle").toString() + named);
        }
        separator->setVisible(volume.has_value());
        unmount->setVisible(volume.has_value());
        unmount->setEnabled(volume.has_value());
        eject->setVisible(ejectable);
        eject->setEnabled(ejectable);
    });
}

void FilePanelView::unmountSelected(bool eject)
{
    if (busyLevel > 0)
        return;
    std::optional<QString> volume = selectedVolume();
    QString name;
    if (volume) {
        name = selectedItems().first()->name;
    } else if ((volume = shownVolume())) {
        name = volumeName(*volume);
    } else {
        return;
    }
    const QString folder = QDir::cleanPath(NativePath::display(currentPath()));
    const bool shown = !computerView && (folder == *volume || folder.startsWith(*volume + u'/'));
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
        // The folder shown has gone with its volume: the volumes are where to go on from. The
        // computer view follows the mount table by itself; a folder listing is read again.
        if (shown)
            self->showComputer();
        else if (!self->isComputerView())
            self->reloadInPlace();
    });
}
