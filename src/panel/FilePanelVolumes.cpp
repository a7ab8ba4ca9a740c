// SPDX-License-Identifier: GPL-3.0-or-later
// Mounted volumes in a panel: Unmount and Eject in the row menu of a volume's row (the
// computer view, or GVfs's folder of network shares), carried out by the desktop's mount service.
#include "panel/FilePanelView.h"

#include "core/Localization.h"
#include "panel/PanelTableView.h"
#include "platform/Prompt.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QMenu>
#include <QPointer>

std::optional<QString> FilePanelView::selectedVolume() const
{
    if (!here->capabilities().localFiles)
        return std::nullopt;
    const QList<FileItemPtr> selection = selectedItems();
    if (selection.size() != 1)
        return std::nullopt;
    const QString path = QDir::cleanPath(selection.first()->path());
    if (path == QLatin1String("/"))
        return std::nullopt;
    bool mounted = false;
    if (const std::optional<Volumes::NamedMount> share = Volumes::namedMount(path))
        mounted = share->root == path;
    // From the mount table alone: asking a dead network mount for its size would hang here.
    if (const std::optional<Volume> holder = Volumes::holding(path))
        mounted = mounted || holder->mountPoint == path;
    if (!mounted || !Volumes::removal(path).canUnmount)
        return std::nullopt;
    return path;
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
    // Shown for a volume's row only; decided after the command entries are.
    connect(rowContextMenu, &QMenu::aboutToShow, this, [this, separator, unmount, eject] {
        const std::optional<QString> volume = busyLevel == 0 ? selectedVolume() : std::nullopt;
        const bool ejectable = volume && Volumes::removal(*volume).canEject;
        separator->setVisible(volume.has_value());
        unmount->setVisible(volume.has_value());
        unmount->setEnabled(volume.has_value());
        eject->setVisible(ejectable);
        eject->setEnabled(ejectable);
    });
}

void FilePanelView::unmountSelected(bool eject)
{
    const std::optional<QString> volume = selectedVolume();
    if (!volume || busyLevel > 0)
        return;
    const QString name = selectedItems().first()->name;
    QPointer<FilePanelView> self(this);
    Volumes::unmount(*volume, eject, this, [self, name, eject](const std::optional<QString>& failure) {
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
        // What the volume's row shows now (the computer view would follow the mount table anyway).
        self->reloadInPlace();
    });
}
