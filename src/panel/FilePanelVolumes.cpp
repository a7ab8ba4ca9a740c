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

void FilePanelView::unmountSelected(bool eject)
{
    const std::optional<QString> volume = selectedVolume();
    if (!volume || busyCount() > 0)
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
