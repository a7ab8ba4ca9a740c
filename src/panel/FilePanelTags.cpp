// SPDX-License-Identifier: GPL-3.0-or-later
// Tags of the selected local items (the Tags submenu's commands, PanelMenus builds it): toggled,
// added with a colour, edited as a list of names or removed, written at once, and the panel
// lists again with the same items selected. Tag names match without regard to letter case.
#include "panel/FilePanelView.h"

#include "core/Error.h"
#include "core/Localization.h"
#include "operations/FileOperations.h"
#include "panel/TagDialogs.h"

// The selection when this place allows tagging, otherwise an empty list, which the commands below
// take as nothing to do.
QList<FileItemPtr> FilePanelView::tagTargets() const
{
    // Tags are written into this computer's items, where they can be changed.
    const Capabilities can = here->capabilities();
    if (!can.localFiles || !can.writable)
        return {};
    return selectedItems();
}

// Finds the colour that belongs to a bare name: the selected items are searched first, then the
// standard tags, and a name found in neither gets colour index 0. When two selected items carry
// the name in different colours, the first item's wins.
FinderTag FilePanelView::knownTag(const QString& name) const
{
    for (const FileItemPtr& item : tagTargets())
        for (const FinderTag& tag : item->tags)
            if (FinderTag::sameName(tag.name, name))
                return tag;
    for (const FinderTag& tag : FinderTag::standard())
        if (FinderTag::sameName(tag.name, name))
            return tag;
    return FinderTag{name, 0};
}

// Runs the change on a copy of each target's tag list and writes the result back to that item. The
// targets are read anew here, so callers need not pass them.
void FilePanelView::modifyTags(const std::function<void(QList<FinderTag>&)>& change)
{
    const QList<FileItemPtr> targets = tagTargets();
    if (targets.isEmpty())
        return;
    // Paired with the setBusy(std::nullopt) after the loop; an early return between the two would
    // leave the panel busy.
    setBusy(L(u"Ukládám značky…"));
    QList<Error> errors;
    QSet<QString> names;
    for (const FileItemPtr& item : targets) {
        QList<FinderTag> tags = item->tags;
        change(tags);
        // A failed write is only collected, so the remaining items still get their tags.
        if (std::optional<Error> error = FinderTag::write(tags, item->nativePath()))
            errors.append(*error);
        // Added even when the write failed, so the reload selects every target again.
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
    // Decided once for the whole selection: with the tag on two of three items this is false, and
    // all three end up with it; only when all three have it is it removed.
    const bool wasOn =
        !targets.isEmpty() && std::all_of(targets.begin(), targets.end(), [&](const FileItemPtr& item) {
            return FinderTag::isAmong(name, item->tags);
        });
    const FinderTag tag = knownTag(name);
    modifyTags([&](QList<FinderTag>& tags) {
        // Removing first keeps the name from appearing twice on items that already had it.
        tags.removeIf([&](const FinderTag& t) { return FinderTag::sameName(t.name, name); });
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
            if (FinderTag::sameName(tag.name, name)) {
                tag.colorIndex = colour;
                // Leaves only the lambda: this item's tag is recoloured in place, and the next
                // item is still handled.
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
    // The union of the targets' tag names, in the order first met.
    QStringList names;
    for (const FileItemPtr& item : targets)
        for (const FinderTag& tag : item->tags)
            if (std::none_of(names.begin(), names.end(),
                             [&](const QString& n) { return FinderTag::sameName(n, tag.name); }))
                names.append(tag.name);
    const QString message = targets.size() == 1 ? L(u"Značky položky „%@“", targets.first()->name)
                                                : L(u"Značky %@ položek", targets.size());
    EditTagsDialog dialog(window(), message, names);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QList<FinderTag> replacement;
    // The dialog returns names without colours, so each colour is looked up again.
    for (const QString& name : dialog.names())
        replacement.append(knownTag(name));
    // Every target gets the same list: items tagged A and B both end with A and B if both names
    // are kept, and an empty list clears them all.
    modifyTags([&](QList<FinderTag>& tags) { tags = replacement; });
}

void FilePanelView::removeAllTags()
{
    if (!mayRun(Command::removeAllTags))
        return;
    modifyTags([](QList<FinderTag>& tags) { tags.clear(); });
}
