// SPDX-License-Identifier: GPL-3.0-or-later
// Edit › Undo and Redo of the panels' file changes: the history is shared by both panels,
// so a change is taken back from whichever panel has the focus.
#include "panel/FilePanelView.h"

#include "operations/FileOperations.h"
#include "operations/Job.h"
#include "operations/UndoHistory.h"
#include "platform/FileIdentity.h"
#include "platform/NativePath.h"

void FilePanelView::undoLastChange(bool again)
{
    if (!mayRun(again ? Command::redo : Command::undo))
        return;
    auto finished = [this](const QList<Error>& errors, const QList<QByteArray>& touched) {
        FileOperations::showErrors(errors, window());
        // What came back into the folder shown is selected there.
        QSet<QString> names;
        if (const QByteArray folder = currentPath(); !folder.isEmpty())
            for (const QByteArray& path : touched)
                if (FileIdentity::folderOf(path) == folder)
                    names.insert(NativePath::display(NativePath::fileName(path)));
        if (names.isEmpty())
            reloadInPlace();
        else
            reloadInPlace(names);
        if (FilePanelDelegate* d = delegate())
            d->filePanelDidModifyFiles(this);
    };
    Job* job =
        again ? UndoHistory::shared().redo(this, finished) : UndoHistory::shared().undo(this, finished);
    // Items carried back from another volume: the job shows in both panels.
    if (job) {
        showJob(job, true);
        if (FilePanelDelegate* d = delegate())
            if (FilePanelView* other = d->otherPanel(this))
                other->showJob(job, true);
    }
}
