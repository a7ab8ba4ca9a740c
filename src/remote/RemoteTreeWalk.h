// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/RemoteSession.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

/// The folders a recursive walk of a server tree is inside, outermost first. A server may
/// show a link to a folder as a folder, or list a folder inside itself: such a walk would go
/// deeper forever; a hostile one may branch into new names at every level. A folder whose
/// name and whole listing repeat `loopRepeats` times on the chain is taken for a loop (a real
/// tree may nest one name a few levels deep, listed alike to the minute), no walk goes deeper
/// than `maxDepth`, and one walk lists at most `maxFolders` folders holding `maxEntries`
/// (RemoteTreeWalk counts those per root). A value: a folder's chain is its parent's with the
/// folder entered.
class RemoteWalk
{
public:
    static constexpr int maxDepth = 100;
    static constexpr int loopRepeats = 8;
    static constexpr qint64 maxEntries = 100000;
    static constexpr qint64 maxFolders = 10000;
    /// Adds the folder `path` with its listing; throws RemoteError when it repeats a folder
    /// of the chain or lies too deep.
    void enter(const QString& path, const QList<RemoteEntry>& entries);

private:
    QList<QByteArray> chain;
};

/// Lists whole server trees level by level: every folder of one depth in one tool run (one
/// curl run of many URLs over one login, one sftp batch), never a run per folder. Each folder
/// keeps the chain of folders above it (RemoteWalk), so a loop or an endless depth ends with
/// an error for that folder. The caller checks the listed names and adds the subfolders it
/// wants to go into; they are listed by the next call of next(). Over SFTP one sftp run
/// serves every level, its batch lines given a level at a time.
class RemoteTreeWalk
{
public:
    explicit RemoteTreeWalk(const RemoteSession& session) : session(session) {}
    ~RemoteTreeWalk();
    RemoteTreeWalk(const RemoteTreeWalk&) = delete;
    RemoteTreeWalk& operator=(const RemoteTreeWalk&) = delete;

    /// Folders listed together in one run at most; a level with more takes several runs. Fewer
    /// when the folders so far held many entries, so that one run's output stays small.
    static constexpr qsizetype runLimit = 1000;
    static constexpr qint64 entriesPerRun = 100000;

    /// Queues `path` for listing; `parent` is the folder it was listed in, -1 for a root.
    /// Returns the folder's number.
    qsizetype add(const QString& path, qsizetype parent = -1);

    struct Listed
    {
        qsizetype folder = 0;
        QList<RemoteEntry> entries;
        std::optional<Error> error; ///< not listed, or a loop or too deep
    };
    /// Lists the queued folders in one run; empty once nothing is queued. Throws when no tool
    /// could run at all. A root over the walk's limits is reported once, for the folder that
    /// went over; its other folders are not listed and come back no more.
    QList<Listed> next();

    /// Ends the walk's tool run, if one is open; next() would start another.
    void close();

    const QString& path(qsizetype folder) const { return folders[folder].path; }
    qsizetype parent(qsizetype folder) const { return folders[folder].parent; }
    /// The root the folder lies in.
    qsizetype root(qsizetype folder) const { return folders[folder].root; }

private:
    struct Folder
    {
        QString path;
        qsizetype parent = -1;
        qsizetype root = 0;
        RemoteWalk chain;
    };
    /// What one root's walk has listed.
    struct Counted
    {
        qint64 folders = 0;
        qint64 entries = 0;
        bool over = false;
    };
    const RemoteSession& session;
    std::unique_ptr<RemoteProcess::Conversation> sftpRun;
    QList<Folder> folders;
    QHash<qsizetype, Counted> counted; ///< by root
    qint64 listedFolders = 0;
    qint64 listedEntries = 0;
    qsizetype listed = 0; ///< folders before this one have been listed
};
