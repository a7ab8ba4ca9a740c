// SPDX-License-Identifier: GPL-3.0-or-later
// New Folder and rename in place: the folder is created at once and its name opened for
// editing; a rename is carried out when the editing ends, and a folder change seen meanwhile
// is shown only afterwards.
#include "panel/FilePanelView.h"

#include "core/Error.h"
#include "core/LocalName.h"
#include "core/Localization.h"
#include "operations/FileOperations.h"
#include "operations/UndoHistory.h"
#include "panel/PanelModel.h"
#include "panel/PanelTableView.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"

#include <QFile>
#include <QLineEdit>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace {

// The length of a name's extension without its dot; 0 when it has none. A leading dot
// starts a hidden name, not an extension.
qsizetype extensionLength(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && dot < name.size() - 1 ? name.size() - dot - 1 : 0;
}

Error takenName(const QString& entered)
{
    return Error{EEXIST, L(u"Název „%@“ je již použit. Zvolte jiný název.", entered)};
}

} // namespace

void FilePanelView::newFolder()
{
    if (!mayRun(Command::newFolder))
        return;
    if (isRemote()) {
        // A job on the server; no rename follows.
        newFolderOnRemote();
        return;
    }
    const QByteArray folder = currentPath();
    const QByteArray wanted = NativePath::child(folder, QFile::encodeName(L(u"Nová složka")));
    QByteArray path;
    int err = EEXIST;
    // Another program may take the free name between the look and the creation.
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        path = FileOperations::uniquePath(wanted);
        err = ::mkdir(path.constData(), 0777) == 0 ? 0 : errno;
    }
    if (err) {
        FileOperations::showErrors({Error::fromErrno(err, NativePath::display(path))}, window());
        return;
    }
    UndoHistory::shared().record({UndoHistory::Kind::newFolder, {{path, path}}});
    const QString name = NativePath::display(NativePath::fileName(path));
    reloadInPlace(QSet<QString>{name}, [this, name] {
        for (int row = 0; row < rows().size(); ++row) {
            if (const FileItemPtr item = fileItem(row); item && item->name == name) {
                beginRename(row);
                break;
            }
        }
    });
    if (FilePanelDelegate* d = delegate())
        d->filePanelDidModifyFiles(this);
}

void FilePanelView::renameSelected()
{
    if (!mayRun(Command::renameSelected))
        return;
    const QList<int> selected = rowsModel->selectedRows();
    if (selected.size() != 1)
        return;
    // A server entry named "../x" would be renamed outside the folder shown.
    if (isRemote() && usableOnServer({fileItem(selected.first())}).isEmpty())
        return;
    if (confirmTouchingJobs({fileItem(selected.first())}))
        beginRename(selected.first());
}

void FilePanelView::beginRename(int row, const std::optional<QString>& typed)
{
    const FileItemPtr item = fileItem(row);
    if (!item || renaming)
        return;
    rowsModel->selectRows({row});
    const QModelIndex index = rowsModel->index(row, PanelModel::columnOf(ColumnID::name));
    table->scrollTo(index);
    renaming = true;
    renamingOriginal = item->name;
    renamingItem = item;
    renamingIndex = index;
    table->setFocus(Qt::OtherFocusReason);
    table->edit(index);
    QLineEdit* editor = renameEditor();
    if (!editor) {
        renaming = false;
        renamingItem.reset();
        renamingIndex = QPersistentModelIndex();
        return;
    }
    if (typed) {
        editor->setText(*typed);
        editor->selectAll();
        editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    editor->setText(item->name);
    // The name without its extension is what people usually change; a folder's name is whole.
    const qsizetype extension = item->isFolderLike ? 0 : extensionLength(item->name);
    const qsizetype length =
        extension ? std::max<qsizetype>(0, item->name.size() - extension - 1) : item->name.size();
    editor->setSelection(0, int(length));
    editor->setFocus(Qt::OtherFocusReason);
}

void FilePanelView::renameAgain(const QString& previous, const QString& typed)
{
    reloadInPlace(QSet<QString>{previous}, [this, previous, typed] {
        if (const QList<int> found = rowIndexes({previous}); !found.isEmpty())
            beginRename(found.first(), typed);
    });
}

QLineEdit* FilePanelView::renameEditor() const
{
    if (!renaming || !renamingIndex.isValid())
        return nullptr;
    return qobject_cast<QLineEdit*>(table->indexWidget(renamingIndex));
}

void FilePanelView::setupRename()
{
    // Every way an edit ends (Return, Escape, the focus leaving, Tab) comes through here;
    // Escape puts the old name back, which renames nothing.
    connect(table->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                auto* field = qobject_cast<QLineEdit*>(editor);
                if (!renaming || !field)
                    return;
                renameDidEnd(hint == QAbstractItemDelegate::RevertModelCache ? renamingOriginal
                                                                             : field->text());
            });
    // Rows rebuilt under the editor (a header click sorting) close it without a word: what was
    // typed is taken as entered, once the rebuild is over.
    connect(rowsModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (QLineEdit* editor = renameEditor())
            QMetaObject::invokeMethod(
                this, [this, text = editor->text()] { renameDidEnd(text); }, Qt::QueuedConnection);
    });
}

void FilePanelView::renameDidEnd(const QString& text)
{
    if (!renaming)
        return;
    renaming = false;
    const QString previous = renamingOriginal;
    const FileItemPtr item = std::move(renamingItem);
    renamingItem.reset();
    renamingIndex = QPersistentModelIndex();
    const QString entered = text.trimmed();

    if (entered.isEmpty() || entered == previous || entered.contains(u'/') || !item) {
        if (pendingReload) {
            pendingReload = false;
            reloadInPlace(QSet<QString>());
        }
        table->setFocus(Qt::OtherFocusReason);
        return;
    }

    if (isRemote()) {
        pendingReload = false;
        table->setFocus(Qt::OtherFocusReason);
        // Neither the entry nor its new name may name a place outside the folder shown.
        if (usableOnServer({item}).isEmpty())
            return;
        if (const std::optional<Error> refused = LocalName::check(entered)) {
            FileOperations::showErrors({*refused}, window());
            return;
        }
        if (!renameOnRemote(previous, entered))
            renameAgain(previous, entered);
        return;
    }

    const QByteArray folder = currentPath();
    const QByteArray originalName = NativePath::fileName(item->nativePath());
    const QByteArray from = NativePath::child(folder, originalName);
    // What the user did not edit keeps its bytes, also bytes that are no valid UTF-8.
    const std::optional<QByteArray> newName = NativePath::editedName(originalName, entered);
    if (!newName) {
        pendingReload = false;
        FileOperations::showErrors(
            {Error::withMessage(L(u"Položku „%@“ nelze přejmenovat: její název obsahuje bajty, které nejsou "
                                  u"platné UTF-8, a nový název by je nezachoval.",
                                  previous))},
            window());
        reloadInPlace(QSet<QString>{previous});
        table->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QByteArray to = NativePath::child(folder, *newName);
    std::optional<Error> failure;
    if (previous.toLower() != entered.toLower()) {
        if (const int err = FileIdentity::renameNoReplace(from, to))
            failure = err == EEXIST ? takenName(entered) : Error::fromErrno(err, previous);
    } else if (FileIdentity::exists(to) && !FileIdentity::sameItem(from, to)) {
        // Only the letter case differs, yet on this file system that is another item.
        failure = takenName(entered);
    } else {
        // Through a temporary name, so that a file system that ignores letter case takes
        // the new case as well.
        const QByteArray temporary = NativePath::child(
            folder,
            ".tandro-rename-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8());
        if (const int err = FileIdentity::renameNoReplace(from, temporary)) {
            failure = Error::fromErrno(err, previous);
        } else if (const int err = FileIdentity::renameNoReplace(temporary, to)) {
            failure = err == EEXIST ? takenName(entered) : Error::fromErrno(err, entered);
            // Back to the old name rather than leave the item hidden under the temporary one.
            FileIdentity::renameNoReplace(temporary, from);
        }
    }

    pendingReload = false;
    if (failure) {
        FileOperations::showErrors({*failure}, window());
        // A taken name is the user's to change: the editor opens again with it.
        if (failure->code == EEXIST) {
            renameAgain(previous, entered);
            return;
        }
        reloadInPlace(QSet<QString>());
    } else {
        UndoHistory::shared().record({UndoHistory::Kind::rename, {{from, to}}});
        reloadInPlace(QSet<QString>{entered});
        if (FilePanelDelegate* d = delegate())
            d->filePanelDidModifyFiles(this);
    }
    table->setFocus(Qt::OtherFocusReason);
}
