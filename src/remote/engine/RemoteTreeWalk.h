// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "remote/engine/RemoteSession.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

/// The folders a recursive walk of a server tree is inside, outermost first. A server may
/// show a link to a folder as a folder, or list a folder inside itself: such a walk would go
/// deeper forever. A folder whose name and whole listing repeat one of the chain is taken
/// for that folder again, and no walk goes deeper than `maxDepth`. A value: a folder's chain
/// is its parent's with the folder entered.
class RemoteWalk
{
public:
    static constexpr int maxDepth = 100;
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

    /// Folders listed together in one run at most; a level with more takes several runs.
    static constexpr qsizetype runLimit = 1000;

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
    /// could run at all.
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
    const RemoteSession& session;
    std::unique_ptr<RemoteProcess::Conversation> sftpRun;
    QList<Folder> folders;
    qsizetype listed = 0; ///< folders before this one have been listed
};
