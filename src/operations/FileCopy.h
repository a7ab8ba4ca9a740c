// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <sys/stat.h>

/// The copy routine's system calls, on native paths. Each returns 0 or an errno value.
namespace FileCopy {

/// Copies a regular file's contents and metadata to `dst`, which must not exist yet. The
/// destination grows on disk while it is written. An incomplete destination is removed.
/// `beforeData` runs once the source is open, with its size, just before the first byte.
template <typename F> int copyRegularFile(const QByteArray& src, const QByteArray& dst, F&& beforeData);
int copyRegularFileImpl(const QByteArray& src, const QByteArray& dst, void (*beforeData)(void*, qint64),
                        void* context);

/// Copies a symbolic link as a link (with its owner and times).
int copyLink(const QByteArray& src, const QByteArray& dst, const struct stat& st);
/// Recreates a FIFO with the source's metadata.
int copyFifo(const QByteArray& src, const QByteArray& dst, const struct stat& st);
/// Owner where permitted, every extended attribute that can be set, mode and times; used
/// for folders after their contents are written. Failures are passed over.
void copyMetadata(const QByteArray& src, const QByteArray& dst, const struct stat& st);

/// Deletes an item and everything inside it, never following links. Stops at the first
/// failure; `failedPath` receives the item that could not be removed.
int removeTree(const QByteArray& path, QByteArray* failedPath);

template <typename F> int copyRegularFile(const QByteArray& src, const QByteArray& dst, F&& beforeData)
{
    return copyRegularFileImpl(
        src, dst, [](void* c, qint64 size) { (*static_cast<std::remove_reference_t<F>*>(c))(size); },
        &beforeData);
}

} // namespace FileCopy
