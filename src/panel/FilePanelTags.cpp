// SPDX-License-Identifier: GPL-3.0-or-later
// The Tags submenu and its dialogs: tags of the selected local items are toggled, added with a
// colour, edited as a list of names or removed, written at once, and the panel lists again
// with the same items selected. Tag names match without regard to letter case.
#include "panel/FilePanelView.h"

#include "core/Error.h"
#include "core/Localization.h"
#include "operations/FileOperations.h"
#include "panel/MenuText.h"
#include "panel/TagDialogs.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

bool sameTag(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool carries(const FileItem& item, const QString& name)
{
    for (const FinderTag& tag : item.tags)
        if (sameTag(tag.name, name))
            return true;
    return false;
}

enum class TagState
{
    off,
    on,
    mixed,
};

// The dot in the tag's colour; a mixed state has a dash across it, as a check box shows one.
QIcon tagIcon(const FinderTag& tag, TagState state)
{
    QImage image = FinderTag::dotImage(tag.color(), 2.0);
    if (state == TagState::mixed) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(
            QPen(tag.color() ? QColor(Qt::white) : QColor(Qt::gray), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

QList<FileItemPtr> FilePanelView::tagTargets() const
{
    if (computerView || isRemote())
        return {};
    return selectedItems();
}

FinderTag FilePanelView::knownTag(const QString& name) const
{
    for (const FileItemPtr& item : tagTargets())
        for (const FinderTag& tag : item->tags)
            if (sameTag(tag.name, name))
                return tag;
    for (const FinderTag& tag : FinderTag::standard())
        if (sameTag(tag.name, name))
            return tag;
    return FinderTag{name, 0};
}

void FilePanelView::buildTagsMenu()
{
    tagMenu->clear();
    const QList<FileItemPtr> targets = tagTargets();
    if (targets.isEmpty()) {
        tagMenu->addAction(L(u"Vyberte soubor nebo složku"))->setEnabled(false);
        return;
    }

    QList<FinderTag> extra;
    bool anyTagged = false;
    for (const FileItemPtr& item : targets) {
        anyTagged = anyTagged || !item->tags.isEmpty();
        for (const FinderTag& tag : item->tags) {
            const auto known = [&](const FinderTag& other) { return sameTag(other.name, tag.name); };
            if (std::none_of(FinderTag::standard().begin(), FinderTag::standard().end(), known) &&
                std::none_of(extra.begin(), extra.end(), known))
                extra.append(tag);
        }
    }

    const bool busy = busyLevel > 0;
    auto addTagItem = [&](const FinderTag& tag) {
        const auto count = std::count_if(targets.begin(), targets.end(),
                                         [&](const FileItemPtr& item) { return carries(*item, tag.name); });
        const TagState state = count == 0                ? TagState::off
                               : count == targets.size() ? TagState::on
                                                         : TagState::mixed;
        QAction* action = tagMenu->addAction(tagIcon(tag, state), tag.name);
        action->setCheckable(true);
        action->setChecked(state == TagState::on);
        action->setData(tag.name);
        action->setProperty("tagState", int(state));
        action->setEnabled(!busy);
        connect(action, &QAction::triggered, this,
                [this, name = tag.name] { perform(Command::toggleTag, name); });
    };
    for (const FinderTag& tag : FinderTag::standard())
        addTagItem(tag);
    if (!extra.isEmpty()) {
        tagMenu->addSeparator();
        for (const FinderTag& tag : extra)
            addTagItem(tag);
    }
    tagMenu->addSeparator();
    const std::pair<Command, bool> commands[] = {
        {Command::addTag, true}, {Command::editTags, true}, {Command::removeAllTags, anyTagged}};
    for (const auto& [command, enabled] : commands) {
        QAction* action = tagMenu->addAction(Commands::title(command));
        action->setObjectName(Commands::name(command));
        action->setEnabled(enabled && !busy);
        connect(action, &QAction::triggered, this, [this, command] { perform(command); });
    }
    MenuText::assignMnemonics(tagMenu->actions());
}

void FilePanelView::modifyTags(const std::function<void(QList<FinderTag>&)>& change)
{
    const QList<FileItemPtr> targets = tagTargets();
    if (targets.isEmpty())
        return;
    setBusy(L(u"Ukládám značky…"));
    QList<Error> errors;
    QSet<QString> names;
    for (const FileItemPtr& item : targets) {
        QList<FinderTag> tags = item->tags;
        change(tags);
        if (std::optional<Error> error = FinderTag::write(tags, item->nativePath()))
            errors.append(*error);
        names.insert(item->name);
    }
    setBusy(std::nullopt);
    FileOperations::showErrors(errors, window());
    reloadInPlace(names);
    if (FilePanelDelegate* d = delegate())
        d->filePanelDidModifyFiles(this);
}

void FilePanelView::toggleTag(const QString& name)
{
    if (!mayRun(Command::toggleTag) || name.isEmpty())
        return;
    const QList<FileItemPtr> targets = tagTargets();
    const bool wasOn =
        !targets.isEmpty() && std::all_of(targets.begin(), targets.end(),
                                          [&](const FileItemPtr& item) { return carries(*item, name); });
    const FinderTag tag = knownTag(name);
    modifyTags([&](QList<FinderTag>& tags) {
        tags.removeIf([&](const FinderTag& t) { return sameTag(t.name, name); });
        if (!wasOn)
            tags.append(tag);
    });
}

void FilePanelView::addTag()
{
    if (!mayRun(Command::addTag) || tagTargets().isEmpty())
        return;
    AddTagDialog dialog(window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.name();
    if (name.isEmpty())
        return;
    const int colour = dialog.colorIndex();
    modifyTags([&](QList<FinderTag>& tags) {
        for (FinderTag& tag : tags) {
            if (sameTag(tag.name, name)) {
                tag.colorIndex = colour;
                return;
            }
        }
        tags.append(FinderTag{name, colour});
    });
}

void FilePanelView::editTags()
{
    if (!mayRun(Command::editTags))
        return;
    const QList<FileItemPtr> targets = tagTargets();
    if (targets.isEmpty())
        return;
    QStringList names;
    for (const FileItemPtr& item : targets)
        for (const FinderTag& tag : item->tags)
            if (std::none_of(names.begin(), names.end(),
                             [&](const QString& n) { return sameTag(n, tag.name); }))
                names.append(tag.name);
    const QString message = targets.size() == 1 ? L(u"Značky položky „%@“", targets.first()->name)
                                                : L(u"Značky %@ položek", targets.size());
    EditTagsDialog dialog(window(), message, names);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QList<FinderTag> replacement;
    for (const QString& name : dialog.names())
        replacement.append(knownTag(name));
    modifyTags([&](QList<FinderTag>& tags) { tags = replacement; });
}

void FilePanelView::removeAllTags()
{
    if (!mayRun(Command::removeAllTags))
        return;
    modifyTags([](QList<FinderTag>& tags) { tags.clear(); });
}
