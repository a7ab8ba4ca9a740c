// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

/// "Is this the same item?" and "does this lie inside that folder?", decided by device and
/// inode numbers. Path strings cannot answer either: a bind mount or a link shows one folder
/// under two paths. Paths are native (the file system's bytes).
namespace FileIdentity {

struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

/// The item's identity; a final symbolic link itself unless `followLink`.
std::optional<Identity> of(const QByteArray& path, bool followLink = false);

/// Both paths name one item (final links not followed). False when either cannot be read.
bool sameItem(const QByteArray& a, const QByteArray& b);

/// Both paths lead to one folder (links followed), e.g. a folder and a bind mount of it.
bool sameFolder(const QByteArray& a, const QByteArray& b);

/// The folder `path` leads to (links followed) is the folder `ancestor` itself or lies
/// somewhere inside it, found by walking up through "..". `ancestor` counts only as the
/// real folder it names: a link there is an item of its own, never what it points to.
bool isWithin(const QByteArray& path, const QByteArray& ancestor);

/// A folder copied or moved from `source` into `destinationFolder` would land inside itself.
bool landsInsideItself(const QByteArray& source, const QByteArray& destinationFolder);

/// Something stands at `path`: a link counts even when it leads nowhere, so its name is not free.
bool exists(const QByteArray& path);

/// Renames `from` to `to` without ever replacing an item at `to`: one appearing there
/// meanwhile makes it fail with EEXIST (file systems without RENAME_NOREPLACE get a check
/// first). 0, or the errno.
int renameNoReplace(const QByteArray& from, const QByteArray& to);

/// The folder part of a native path ("/a/b" gives "/a", "/a" gives "/", "b" gives ".").
QByteArray folderOf(const QByteArray& path);

/// The folders a recursive walk is inside, outermost first. A bind mount may hold the folder
/// it is mounted in, and a mounted share may show a link on the server back up its tree as a
/// real folder (GVfs does, with new inode numbers at every level): a walk enters no folder
/// that is already on its chain (where the file system gives inode numbers) and goes no
/// deeper than `maxDepth` levels, long before paths grow too long for the system.
class WalkChain
{
public:
    static constexpr int maxDepth = 256;
    enum class Step
    {
        entered,
        loop,   ///< the folder is one of those the walk is inside
        tooDeep ///< one level more than `maxDepth`
    };
    /// Adds the folder `st` describes; nothing is added unless it was entered. Call leave()
    /// after each entered step, once its contents are done.
    Step enter(const struct stat& st);
    void leave();

private:
    QList<Identity> chain;
};

} // namespace FileIdentity
