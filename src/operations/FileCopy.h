// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <functional>
#include <sys/stat.h>

/// The copy routine's system calls, on native paths. Errors are errno values, 0 for none.
namespace FileCopy {

/// What did not arrive of an item's metadata; each field 0 or the errno of its failure.
/// Modes, owners and times on a volume that has none at all (the call is not supported
/// there) are no failure, as with cp -a; extended attributes always are.
struct Metadata
{
    int userAttributes = 0;  ///< "user." extended attributes: tags and other data of the user
    int otherAttributes = 0; ///< system, security and trusted attributes (ACLs, labels)
    int owner = 0;
    int mode = 0;
    int times = 0;

    bool complete() const { return !userAttributes && !otherAttributes && !owner && !mode && !times; }
    /// The first failure of owner, mode, times or system attributes.
    int firstOtherFailure() const
    {
        return otherAttributes ? otherAttributes : owner ? owner : mode ? mode : times;
    }
};

struct Result
{
    int error = 0; ///< the item itself (its data) could not be copied
    bool skipped = false;
    Metadata metadata;
};

/// Copies a regular file's contents and metadata to `dst`, which must not exist yet. The
/// destination grows on disk while it is written; holes stay holes; a file that grows
/// meanwhile is read to its end. An incomplete destination is removed. `beforeData` runs
/// once the source is open, with its status, before anything is created; when it answers
/// false nothing is copied and `skipped` is set (the caller links to an earlier copy).
Result copyRegularFile(const QByteArray& src, const QByteArray& dst,
                       const std::function<bool(const struct stat&)>& beforeData);

/// Copies a symbolic link as a link (with its owner and times).
Result copyLink(const QByteArray& src, const QByteArray& dst, const struct stat& st);
/// Recreates a FIFO with the source's metadata.
Result copyFifo(const QByteArray& src, const QByteArray& dst, const struct stat& st);
/// Owner where permitted, every extended attribute, mode and times; for folders after
/// their contents are written.
Metadata copyMetadata(const QByteArray& src, const QByteArray& dst, const struct stat& st);

/// Deletes an item and everything inside it, never following links. Stops at the first
/// failure; `failedPath` receives the item that could not be removed. A folder inside itself
/// or deeper than the walks' limit fails with ELOOP.
int removeTree(const QByteArray& path, QByteArray* failedPath);

/// Test seam for failures no real volume can be made to show (mode and times as root):
/// when set, it is asked before each metadata call ("chmod", "utimens", "chown") on the
/// destination `path`, and a non-zero answer is taken as that call's errno.
extern std::function<int(const char* call, const QByteArray& path)> metadataFaultForTests;

} // namespace FileCopy
