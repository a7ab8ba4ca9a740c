// SPDX-License-Identifier: GPL-3.0-or-later
// New Folder and rename in place, through the place shown: where changes are quick the folder
// is created at once and its name opened for editing, elsewhere (a server) both are jobs; a
// rename is carried out when the editing ends, and a folder change seen meanwhile is shown
// only afterwards.
#include "panel/FilePanelView.h"

#include "core/Error.h"
#include "core/Localization.h"
#include "operations/FileOperations.h"
#include "operations/Job.h"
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

} // namespace

void FilePanelView::runChange(const QString& jobTitle, std::function<Change()> change, Made done)
{
    if (!here->capabilities().changesAreJobs) {
        std::optional<Change> made;
        QList<Error> errors;
        try {
            made = change();
        } catch (const Error& error) {
            errors.append(error);
        }
        done(made, errors);
        return;
    }
    auto made = std::make_shared<std::optional<Change>>();
    Job* job = startJob(jobTitle, {this}, FileOperations::ProgressUnit::items,
                        [change = std::move(change), made](ProgressTracker& tracker) {
                            tracker.setTotal(1);
                            QList<Error> errors;
                            try {
                                *made = change();
                            } catch (const Error& error) {
                                errors.append(error);
                            }
                            tracker.addDone(1);
                            return errors;
                        });
    connect(job, &Job::finished, this, [job, made, done = std::move(done)](const QList<Error>& errors) {
        // A cancelled change may still have been made: the listing shows what happened.
        done(job->cancelRequested() ? std::nullopt : *made, errors);
    });
}

void FilePanelView::newFolder()
{
    if (!mayRun(Command::newFolder))
        return;
    const Location place = here;
    const QString wanted = L(u"Nová složka");
    const QSet<QString> taken = listedNames();
    // A folder made at once opens its name for editing; one a job makes arrives later, when
    // the user may have moved on.
    const bool atOnce = !place->capabilities().changesAreJobs;
    runChange(L(u"Vytvářím složku „%@“…", FileOperations::uniqueName(wanted, taken)),
              place->makeFolder(wanted, taken),
              [this, atOnce](const std::optional<Change>& made, const QList<Error>& errors) {
                  FileOperations::showErrors(errors, window());
                  if (!made) {
                      if (!atOnce)
                          reloadInPlace();
                      return;
                  }
                  if (made->undo)
                      UndoHistory::shared().record(*made->undo);
                  const QString name = made->name;
                  reloadInPlace(QSet<QString>{name}, [this, name, atOnce] {
                      if (!atOnce)
                          return;
                      for (int row = 0; row < rows().size(); ++row) {
                          if (const FileItemPtr item = fileItem(row); item && item->name == name) {
                              beginRename(row);
                              break;
                          }
                      }
                  });
                  if (FilePanelDelegate* d = delegate())
                      d->filePanelDidModifyFiles(this);
              });
}

void FilePanelView::renameSelected()
{
    if (!mayRun(Command::renameSelected))
        return;
    const QList<int> selected = rowsModel->selectedRows();
    if (selected.size() != 1)
        return;
    // A server entry named "../x" would be renamed outside the folder shown.
    if (usableItems({fileItem(selected.first())}).isEmpty())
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

    pendingReload = false;
    table->setFocus(Qt::OtherFocusReason);
    // Refused before anything is tried: a taken name is the user's to change, so the editor
    // opens again with it.
    if (const std::optional<Error> refused = here->refusesRename(*item, entered, listedNames())) {
        FileOperations::showErrors({*refused}, window());
        if (refused->code == EEXIST)
            renameAgain(previous, entered);
        else
            reloadInPlace(QSet<QString>{previous});
        return;
    }
    const Location& place = here;
    runChange(L(u"Přejmenovávám…"), place->rename(*item, entered),
              [this, previous, entered](const std::optional<Change>& made, const QList<Error>& errors) {
                  FileOperations::showErrors(errors, window());
                  if (!made) {
                      if (!errors.isEmpty() && errors.first().code == EEXIST)
                          renameAgain(previous, entered);
                      else
                          reloadInPlace(QSet<QString>());
                      return;
                  }
                  if (made->undo)
                      UndoHistory::shared().record(*made->undo);
                  reloadInPlace(QSet<QString>{made->name});
                  if (FilePanelDelegate* d = delegate())
                      d->filePanelDidModifyFiles(this);
              });
    table->setFocus(Qt::OtherFocusReason);
}
